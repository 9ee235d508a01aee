#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A sequence of straight swipes drawn within one drag. Coordinates are logical
// pixels, y growing downwards; a movement is the offset since the previous one.
enum class SwipeDirection { Up, Right, Down, Left };

class Gesture {
public:
    virtual ~Gesture() = default;
    virtual void reset() = 0;
    virtual void update(double dx, double dy) = 0;
    virtual bool started() const = 0;
    virtual bool completed() const = 0;
    virtual bool failed() const = 0;
};

// One straight swipe: starts after 25 px along its direction (bound included),
// fails at 40 px sideways (included), completes beyond 100 px (excluded).
class GestureLine : public Gesture {
public:
    enum class Axis { Horizontal, Vertical };

    explicit GestureLine(SwipeDirection direction);

    void reset() override;
    void update(double dx, double dy) override;
    bool started() const override { return m_started; }
    bool completed() const override { return m_completed; }
    bool failed() const override { return m_failed; }

    SwipeDirection direction() const { return m_direction; }

    const double completeDistance = 100.0;
    const double startDistance = 25.0;
    const double maxDeviation = 40.0;

private:
    // Travel along the direction: positive means towards it.
    double along() const;

    SwipeDirection m_direction;
    Axis m_counterAxis;
    double m_gestureX = 0.0;
    double m_gestureY = 0.0;
    bool m_started = false;
    bool m_completed = false;
    bool m_failed = false;
};

// Follows one pan at a time through its list of gestures and reports true the
// moment the last one completes, false when a pan it still follows ends.
class CustomGestureDetector {
public:
    CustomGestureDetector(std::vector<std::unique_ptr<Gesture>> gestures, std::function<void(bool)> onGesture);

    void panStart();
    void panUpdate(double dx, double dy);
    void panEnd();

    // Fresh, reset elements in place of the old ones; the position in the
    // sequence is kept (the page renews them on every rebuild).
    void replaceGestures(std::vector<std::unique_ptr<Gesture>> gestures);

    int index() const { return m_index; }
    bool tracking() const { return m_tracking; }

private:
    std::vector<std::unique_ptr<Gesture>> m_gestures;
    std::function<void(bool)> m_onGesture;
    int m_index = 0;
    bool m_tracking = false;
};

std::vector<std::unique_ptr<Gesture>> gestureLines(const std::vector<SwipeDirection> &directions);

// "up", "right", "down", "left" joined by commas; nullopt when any word is
// unknown or the list is empty.
std::optional<std::vector<SwipeDirection>> parseSwipeSequence(const QString &text);

// The sequence that switches on the Unreleased Content Mode: a setting of the
// build (LUMIVANE_SWIPE_SEQUENCE).
const std::vector<SwipeDirection> &unreleasedContentSequence();
