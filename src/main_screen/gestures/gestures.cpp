/*
 * Recognises a chain of straight swipes within one drag and tells a callback whether it succeeded.
 * A text such as "right,left,right" is parsed into directions, gestureLines makes one object per
 * direction, and the detector feeds each movement to the one whose turn it is. A swipe sums the
 * offsets and decides for itself when it has started, failed or completed; the detector only reads
 * those answers and moves its index on. panStart must come first, since it resets the swipes and
 * enables tracking.
 */
#include "main_screen/gestures/gestures.h"

#include <QStringList>
#include <cmath>

GestureLine::GestureLine(SwipeDirection direction)
    : m_direction(direction),
      m_counterAxis(direction == SwipeDirection::Up || direction == SwipeDirection::Down ? Axis::Horizontal
                                                                                          : Axis::Vertical)
{
    reset();
}

void GestureLine::reset()
{
    m_gestureX = 0.0;
    m_gestureY = 0.0;
    m_started = false;
    m_completed = false;
    m_failed = false;
}

// Up and Left are negated because y grows downwards and x to the right: a dy of -30 is 30 px along
// Up.
double GestureLine::along() const
{
    switch (m_direction) {
    case SwipeDirection::Up: return -m_gestureY;
    case SwipeDirection::Right: return m_gestureX;
    case SwipeDirection::Down: return m_gestureY;
    case SwipeDirection::Left: return -m_gestureX;
    }
    return 0.0;
}

void GestureLine::update(double dx, double dy)
{
    if (!m_started) {
        m_gestureX += dx;
        m_gestureY += dy;
        if (!(along() >= startDistance))
            return;
        // The movement that starts the swipe counts again as its first movement.
        m_started = true;
        // Travel before the start is dropped. Three movements of 10 px to the right reach 30,
        // start the swipe and leave 10 on the counter, from which it must still pass 100.
        m_gestureX = 0.0;
        m_gestureY = 0.0;
    }
    if (m_failed)
        return;
    m_gestureX += dx;
    m_gestureY += dy;
    const double sideways = m_counterAxis == Axis::Horizontal ? m_gestureX : m_gestureY;
    // Tested before completion, so a movement that crosses both limits fails. The value is the net
    // offset, and drifting back before the limit cancels earlier drift.
    if (std::abs(sideways) >= maxDeviation) {
        m_failed = true;
        return;
    }
    if (along() > completeDistance)
        m_completed = true;
}

CustomGestureDetector::CustomGestureDetector(std::vector<std::unique_ptr<Gesture>> gestures,
                                             std::function<void(bool)> onGesture)
    : m_gestures(std::move(gestures)), m_onGesture(std::move(onGesture))
{
}

void CustomGestureDetector::panStart()
{
    m_tracking = true;
    m_index = 0;
    for (auto &g : m_gestures)
        g->reset();
}

void CustomGestureDetector::panUpdate(double dx, double dy)
{
    // Also covers an empty list and an index left past the end by a shorter replacement.
    if (!m_tracking || m_index < 0 || m_index >= int(m_gestures.size()))
        return;
    Gesture &current = *m_gestures[m_index];
    current.update(dx, dy);
    if (!current.started()) {
        // The previous swipe keeps counting until this one starts; drifting
        // sideways there abandons the drag without a word.
        if (m_index > 0) {
            // Its sideways total still includes its own swipe: 25 px of drift there and 15 more
            // here reach the limit of 40.
            Gesture &previous = *m_gestures[m_index - 1];
            previous.update(dx, dy);
            if (previous.failed())
                m_tracking = false;
        }
        return;
    }
    // A GestureLine that failed after starting can't complete, so the index stays put and panEnd
    // reports false.
    if (current.completed()) {
        ++m_index;
        if (m_index == int(m_gestures.size())) {
            // Cleared before the callback, so the panEnd that follows doesn't report a second
            // time.
            m_tracking = false;
            if (m_onGesture)
                m_onGesture(true);
        }
    }
}

void CustomGestureDetector::panEnd()
{
    if (!m_tracking)
        return;
    if (m_onGesture)
        m_onGesture(false);
    m_tracking = false;
}

void CustomGestureDetector::replaceGestures(std::vector<std::unique_ptr<Gesture>> gestures)
{
    m_gestures = std::move(gestures);
}

std::vector<std::unique_ptr<Gesture>> gestureLines(const std::vector<SwipeDirection> &directions)
{
    // A repeated direction gets an object of its own, so the two rights of "right,left,right"
    // don't share progress.
    std::vector<std::unique_ptr<Gesture>> lines;
    for (SwipeDirection d : directions)
        lines.push_back(std::make_unique<GestureLine>(d));
    return lines;
}

std::optional<std::vector<SwipeDirection>> parseSwipeSequence(const QString &text)
{
    std::vector<SwipeDirection> out;
    // Empty parts are skipped, so "right,,left" is accepted, but a part of blanks trims to an
    // unknown word and rejects the whole text.
    for (const QString &word : text.split(u',', Qt::SkipEmptyParts)) {
        const QString w = word.trimmed().toLower();
        if (w == u"up")
            out.push_back(SwipeDirection::Up);
        else if (w == u"right")
            out.push_back(SwipeDirection::Right);
        else if (w == u"down")
            out.push_back(SwipeDirection::Down);
        else if (w == u"left")
            out.push_back(SwipeDirection::Left);
        else
            return std::nullopt;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

#ifndef LUMIVANE_SWIPE_SEQUENCE
#define LUMIVANE_SWIPE_SEQUENCE "right,left,right"
#endif

const std::vector<SwipeDirection> &unreleasedContentSequence()
{
    // A misspelt build setting falls back to the default rather than leaving
    // the mode unreachable.
    static const std::vector<SwipeDirection> sequence =
        parseSwipeSequence(QStringLiteral(LUMIVANE_SWIPE_SEQUENCE))
            .value_or(std::vector<SwipeDirection>{SwipeDirection::Right, SwipeDirection::Left, SwipeDirection::Right});
    return sequence;
}
