#pragma once
#include "main_screen/gestures/gestures.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The page's swipe-sequence detector. It watches the window's pointer events
// before they are delivered and never consumes one, so taps, scrolling and
// every control behave exactly as without it; a drag counts when it starts
// inside the visible area while no drawer or dialog is open.
class SwipeSequence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(bool enabled MEMBER m_enabled NOTIFY enabledChanged)
public:
    explicit SwipeSequence(QObject *parent = nullptr);

    QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);

    // Every rebuild of the page brings fresh swipes; the place in the sequence stays.
    Q_INVOKABLE void renew();

signals:
    void finished(bool complete);
    void areaChanged();
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    void press(const QPointF &scenePos);
    void move(const QPointF &scenePos);
    void release();

    CustomGestureDetector m_detector;
    QPointer<QQuickItem> m_area;
    QPointer<QQuickWindow> m_window;
    bool m_enabled = true;
    bool m_down = false;
    QPointF m_last;
};
