#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QTimer>

namespace eventwaits_detail {
// Says when it is reached; posted at low priority, it comes after every
// event of normal priority posted before it is handled, those posted
// meanwhile included.
class Marker : public QObject {
public:
    bool reached = false;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        reached = true;
        return true;
    }
};

inline bool passMarker(int timeoutMs)
{
    Marker marker;
    QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
    return QTest::qWaitFor([&] { return marker.reached; }, timeoutMs);
}
} // namespace eventwaits_detail

// Runs the event loop until what is already under way has run its course:
// every event posted so far and what those post in turn (a queued rebuild, a
// fake platform service's answer, a queued slot), then the timers due by
// then. A test that shows something did NOT follow from an action checks
// after this; it costs a few turns of the loop, not a fixed time.
[[nodiscard]] inline bool settle(int timeoutMs = 30000)
{
    if (!eventwaits_detail::passMarker(timeoutMs))
        return false;
    QObject context; // a timer still pending when this returns fires nowhere
    bool fired = false;
    QTimer::singleShot(0, &context, [&] { fired = true; });
    return QTest::qWaitFor([&] { return fired; }, timeoutMs) && eventwaits_detail::passMarker(timeoutMs);
}
