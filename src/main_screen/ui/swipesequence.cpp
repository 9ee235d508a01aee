/*
 * Filters the events of the window that holds the area and turns mouse and touch input into one
 * stream of press, move and release. An accepted press starts a pan on the detector, moves feed it
 * distances and the release ends it; the detector's verdict leaves as the finished signal. The
 * pressed flag ties these together: without an accepted press, moves and releases are dropped.
 */
#include "swipesequence.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

SwipeSequence::SwipeSequence(QObject *parent)
    : QObject(parent),
      m_detector(gestureLines(unreleasedContentSequence()), [this](bool complete) { emit finished(complete); })
{
}

void SwipeSequence::setArea(QQuickItem *area)
{
    if (m_area == area)
        return;
    // The old area must stop reporting its window, or it could pull the event filter back to
    // itself.
    if (m_area)
        disconnect(m_area, nullptr, this, nullptr);
    m_area = area;
    if (m_area) {
        connect(m_area, &QQuickItem::windowChanged, this, &SwipeSequence::watchWindow);
        // windowChanged tells only of later changes, so an area already in a window is picked up
        // here.
        watchWindow(m_area->window());
    }
    emit areaChanged();
}

void SwipeSequence::watchWindow(QQuickWindow *window)
{
    // The filter sits on one window at a time; a null window, when the area leaves its scene, just
    // removes it.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

void SwipeSequence::renew()
{
    m_detector.replaceGestures(gestureLines(unreleasedContentSequence()));
}

namespace {
// A drawer or dialog is open: its item stands visible in the window's overlay.
bool popupOpen(QQuickWindow *window)
{
    if (!window)
        return false;
    for (QQuickItem *top : window->contentItem()->childItems()) {
        if (!top->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *popup : top->childItems())
            if (popup->isVisible())
                return true;
    }
    return false;
}
} // namespace

void SwipeSequence::press(const QPointF &scenePos)
{
    // Checked only at the press: a drag already begun goes on if a popup opens or the detector is
    // disabled meanwhile.
    if (!m_enabled || !m_area || !m_area->isVisible() || popupOpen(m_window))
        return;
    if (!m_area->contains(m_area->mapFromScene(scenePos)))
        return;
    m_down = true;
    m_last = scenePos;
    m_detector.panStart();
}

void SwipeSequence::move(const QPointF &scenePos)
{
    if (!m_down || scenePos == m_last)
        return;
    // The detector takes steps, not positions: a press at (100, 50) followed by moves to (110, 50)
    // and (125, 48) gives (10, 0) and then (15, -2).
    const QPointF d = scenePos - m_last;
    m_last = scenePos;
    m_detector.panUpdate(d.x(), d.y());
}

void SwipeSequence::release()
{
    if (!m_down)
        return;
    m_down = false;
    m_detector.panEnd();
}

bool SwipeSequence::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Synthesised from touch: the touch events are followed already.
        if (e->button() == Qt::LeftButton && e->source() == Qt::MouseEventNotSynthesized)
            press(e->scenePosition());
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->source() == Qt::MouseEventNotSynthesized)
            move(e->scenePosition());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && e->source() == Qt::MouseEventNotSynthesized)
            release();
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *e = static_cast<QTouchEvent *>(event);
        if (e->points().isEmpty())
            break;
        // Only the first touch point is followed; further fingers do not add to the pan.
        const QEventPoint &p = e->points().first();
        if (event->type() == QEvent::TouchBegin)
            press(p.scenePosition());
        else if (event->type() == QEvent::TouchUpdate)
            move(p.scenePosition());
        else
            release();
        break;
    }
    case QEvent::TouchCancel:
        // A cancelled pan reports nothing; the next one starts over.
        m_down = false;
        break;
    default:
        break;
    }
    // The base filter returns false, so the event still reaches the window.
    return QObject::eventFilter(watched, event);
}
