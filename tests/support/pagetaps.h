#pragma once
#include "core/ui/findnamed.h"
#include "lookups.h"
#include "qmlharness.h"

#include <QColor>
#include <QImage>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

// Finding, reading and tapping items of the live page in UI tests.

// Resizes the shown window and waits until the page has taken the size (the
// platform hands a new size over in an event).
inline bool resizePage(QmlHarness &h, int width, int height)
{
    h.window()->resize(width, height);
    return QTest::qWaitForWindowExposed(h.window()) && QTest::qWaitFor([&] {
               return h.window()->contentItem()->width() == width && h.window()->contentItem()->height() == height;
           });
}

// Waits for a frame drawn from now on: items are laid out before each frame,
// so what was changed before the call is placed and drawn in it.
inline bool waitForFrame(QmlHarness &h, int timeoutMs = 30000)
{
    QQuickWindow *w = h.window();
    int frames = 0;
    const auto counting = QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] { ++frames; });
    w->update();
    const bool drawn = QTest::qWaitFor([&] { return frames > 0; }, timeoutMs);
    QObject::disconnect(counting);
    return drawn;
}

// The data of a test run in every language at each of these window widths:
// columns "locale" and "width".
inline void addLocaleWidthRows(std::initializer_list<int> widths)
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    for (const char *locale : {"en", "zh_CN", "ja"})
        for (int width : widths)
            QTest::addRow("%s %d", locale, width) << QString::fromLatin1(locale) << width;
}

// Narrow: the cells stand one below the other in the page's scrolling body.
inline bool showPage(QmlHarness &h) { return resizePage(h, 800, 1000); }

// Scrolls the page body so the item stands near the top of the window.
inline void scrollPageTo(QmlHarness &h, QQuickItem *item)
{
    auto *body = need(h, QStringLiteral("pageBody"));
    if (!body)
        return;
    auto *content = body->property("contentItem").value<QQuickItem *>();
    const double y = item->mapToItem(content, QPointF(0, 0)).y();
    const double most = qMax(0.0, body->property("contentHeight").toDouble() - body->height());
    body->setProperty("contentY", qBound(0.0, y - 100, most));
}

// Where the item stands in the window.
inline QRectF shownRect(const QQuickItem *item) { return QRectF(item->mapToScene(QPointF(0, 0)), item->size()); }

// What the window shows of the item: its place cut by every ancestor that
// clips and by the window. Empty when it or an ancestor is hidden or fully
// transparent: `isVisible()` stays true for an item of height 0 or clipped away.
inline QRectF seenRect(const QQuickItem *item)
{
    if (!item || !item->isVisible() || item->window() == nullptr)
        return {};
    QRectF seen = shownRect(item);
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->opacity() <= 0)
            return {};
        if (i->clip())
            seen &= shownRect(i);
    }
    seen &= QRectF(QPointF(0, 0), item->window()->size());
    return seen.isValid() ? seen : QRectF();
}

// Whether the item puts pixels of its own on the window: it has contents, and
// is not a rectangle without fill or border, a text without text or an
// image not loaded.
inline bool drawsPixels(const QQuickItem *item)
{
    if (!(item->flags() & QQuickItem::ItemHasContents))
        return false;
    if (item->inherits("QQuickRectangle")) {
        // The border is made when first read, as 1 px black, and drawn only
        // once set: read it only when the page made it.
        const QObject *border = nullptr;
        for (const QObject *child : item->children())
            if (child->inherits("QQuickPen"))
                border = child;
        const QJSValue gradient = item->property("gradient").value<QJSValue>();
        return item->property("color").value<QColor>().alpha() > 0 || !(gradient.isUndefined() || gradient.isNull())
               || (border && border->property("width").toReal() > 0
                   && border->property("color").value<QColor>().alpha() > 0);
    }
    // The software renderer of offscreen windows leaves out what a layer
    // effect draws (the style's shadows, a card's ground under its shadow,
    // reaching far past the card): nothing of it is on the frame a test reads.
    if ((item->inherits("QQuickShaderEffect") || item->inherits("QQuickShaderEffectSource"))
        && item->window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return false;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput"))
        return !item->property("text").toString().isEmpty();
    if (item->inherits("QQuickImageBase"))
        return item->property("status").toInt() == 1; // Image.Ready
    return true;
}

// The window's items in the order it paints them: a parent before its
// children, except those below zero; siblings by z, then in child order.
inline void inPaintOrder(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible())
        return;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        if (child->z() < 0)
            inPaintOrder(child, out);
    out.append(item);
    for (QQuickItem *child : children)
        if (child->z() >= 0)
            inPaintOrder(child, out);
}

// What the window draws over the item where it shows it (within `area`, a
// window rectangle, when one is given): every item painted after it that is
// not part of it, draws pixels and overlaps it, as "name x,y wxh"; empty when
// nothing covers it. `seenRect` cuts an item only by its clipping parents and
// the window, so a test that reads an item's pixels asks this too.
inline QString drawnOver(const QQuickItem *item, const QRectF &area = {})
{
    const QRectF seen = area.isNull() ? seenRect(item) : seenRect(item) & area;
    if (seen.isEmpty())
        return QStringLiteral("not shown");
    QQuickItem *root = item->window()->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    QList<QQuickItem *> order;
    inPaintOrder(root, order);
    QStringList over;
    for (qsizetype i = order.indexOf(const_cast<QQuickItem *>(item)) + 1; i > 0 && i < order.size(); ++i) {
        QQuickItem *other = order[i];
        if (item->isAncestorOf(other) || !drawsPixels(other))
            continue;
        const QRectF overlap = seenRect(other) & seen;
        if (!overlap.isEmpty())
            over << QStringLiteral("%1 %2,%3 %4x%5")
                        .arg(other->objectName().isEmpty() ? QLatin1String(other->metaObject()->className())
                                                           : other->objectName())
                        .arg(overlap.x()).arg(overlap.y()).arg(overlap.width()).arg(overlap.height());
    }
    return over.join(QStringLiteral("; "));
}

// Whether a window pixel lies on the rectangle; like the window's, its right
// and bottom edges are outside.
inline bool pixelIn(const QRectF &r, QPoint p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Empty when the rectangle lies on whole pixels, else the rectangle itself, for
// the failure message: a dialog frame drawn through a layer between pixels
// shows specks and notches at its corners.
inline QString offWholePixels(const QRectF &r)
{
    const auto whole = [](qreal v) { return v == std::round(v); };
    if (whole(r.x()) && whole(r.y()) && whole(r.width()) && whole(r.height()))
        return {};
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The colour the window shows at a point of the item (in the item's own
// coordinates), read from a frame drawn now.
inline QColor drawnAt(QmlHarness &h, const QQuickItem *item, QPointF at)
{
    return h.window()->grabWindow().pixelColor(item->mapToScene(at).toPoint());
}

// Whether a pixel of the frame inside `rect` shows `colour`, each channel
// within `tolerance`: a text is drawn in its own colour only at the core of
// its strokes, so its ink is looked for, not read at one point.
inline bool showsColour(const QImage &frame, const QRectF &rect, const QColor &colour, int tolerance = 6)
{
    const QRect r = rect.toAlignedRect().intersected(frame.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

// How many pixels of the frame inside `at` differ from `want` (an image of the
// rectangle's size) by more than `tolerance` in a channel; pixels `want`
// leaves transparent are not compared. -1 when the sizes differ or the
// rectangle is not wholly in the frame.
inline int pixelsApart(const QImage &frame, const QRect &at, const QImage &want, int tolerance = 8)
{
    if (want.size() != at.size() || !frame.rect().contains(at))
        return -1;
    int apart = 0;
    for (int y = 0; y < at.height(); ++y)
        for (int x = 0; x < at.width(); ++x) {
            const QColor w = want.pixelColor(x, y);
            if (w.alpha() < 255)
                continue;
            const QColor c = frame.pixelColor(at.left() + x, at.top() + y);
            apart += std::abs(c.red() - w.red()) > tolerance || std::abs(c.green() - w.green()) > tolerance
                     || std::abs(c.blue() - w.blue()) > tolerance;
        }
    return apart;
}

// The rectangle of a text's laid-out lines in the window.
inline QRectF inkRect(const QQuickItem *text)
{
    return text->mapRectToScene(
        QRectF(0, 0, text->property("contentWidth").toReal(), text->property("contentHeight").toReal()));
}

// Clicks the item's centre where it stands.
inline void clickCentre(QmlHarness &h, QQuickItem *item)
{
    QTest::mouseClick(h.window(), Qt::LeftButton, {},
                      item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

// Scrolls the page body to the item, then clicks its centre.
inline void tap(QmlHarness &h, QQuickItem *item)
{
    scrollPageTo(h, item);
    clickCentre(h, item);
}

// A named object's property as text; "<missing NAME>" when there is none.
inline QString textOf(const QmlHarness &h, const QString &objectName, const char *property = "text")
{
    QObject *o = h.find(objectName);
    return o ? o->property(property).toString() : QStringLiteral("<missing %1>").arg(objectName);
}

// The first item named `name` in `root`'s tree (popups are outside the
// window's item tree, so search from their content item).
inline QQuickItem *itemIn(QQuickItem *root, const QString &name) { return findNamedItem(root, name); }

// A dialog the page makes on first use: made now, as the page does before it
// opens one, then returned. When there is no such dialog the test fails
// naming it and this returns nullptr.
inline QObject *dialogNamed(QmlHarness &h, const QString &name,
                            std::source_location at = std::source_location::current())
{
    if (QObject *made = h.find(name))
        return made;
    QObject *lazy = need<QObject>(h, QStringLiteral("dialog:") + name, at);
    if (!lazy)
        return nullptr;
    QVariant dialog;
    if (!QMetaObject::invokeMethod(lazy, "get", Q_RETURN_ARG(QVariant, dialog)) || !dialog.value<QObject *>()) {
        QTest::qFail(qPrintable(QStringLiteral("the dialog '%1' was not made").arg(name)), at.file_name(),
                     int(at.line()));
        return nullptr;
    }
    return dialog.value<QObject *>();
}

// Opens the dialog and taps the option with the given key inside it.
inline bool openAndChoose(QmlHarness &h, QObject *dialog, const QString &key)
{
    if (!dialog)
        return false;
    QMetaObject::invokeMethod(dialog, "open");
    if (!QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, kMadeWithinMs))
        return false;
    auto *content = dialog->property("contentItem").value<QQuickItem *>();
    auto *option = need(content, QStringLiteral("pickerOption:") + key);
    if (!option)
        return false;
    clickCentre(h, option);
    return true;
}

// The scene point at `fraction` of a slider's track, where a press or drag
// puts the thumb's centre: 0 the left end, 1 the right end; below 0 or above
// 1 lies off the track's ends.
inline QPoint sliderTrackPoint(QQuickItem *slider, double fraction)
{
    auto *handle = slider->property("handle").value<QQuickItem *>();
    const double hw = handle ? handle->width() : 0;
    const double left = slider->property("leftPadding").toDouble();
    const double extent = slider->property("availableWidth").toDouble() - hw;
    return slider->mapToScene(QPointF(left + hw / 2 + extent * fraction, slider->height() / 2)).toPoint();
}

// The scene centre of a slider's thumb, where a player grabs it.
inline QPoint sliderThumbPoint(QQuickItem *slider)
{
    auto *handle = slider->property("handle").value<QQuickItem *>();
    QQuickItem *grip = handle ? handle : slider;
    return grip->mapToScene(QPointF(grip->width() / 2, grip->height() / 2)).toPoint();
}
