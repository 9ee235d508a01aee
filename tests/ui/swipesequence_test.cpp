/*
 * Sends synthesized mouse input to the loaded page to check that one press dragged right, left and
 * right again switches spoiler mode on, while a vertical scroll or a slider drag leaves it off.
 * Both tests look for a start with quietPoint and move with drag, which carries the pointer
 * position from stroke to stroke, so strokes between a press and its release form one gesture.
 */
#include "pagecontroller.h"
#include "lookups.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

namespace {

// A point of the page body where nothing takes the mouse, so a drag there is
// the page's own (scrolling, swipes) and not a control's.
std::optional<QPoint> quietPoint(QQuickItem *body)
{
    const QRectF r = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
    // The 300 px kept free below let a test press 250 px lower and still be inside the body; the
    // 420 px at the right leave room for a 140 px stroke.
    for (int y = int(r.top()) + 40; y < r.bottom() - 300; y += 13) {
        for (int x = int(r.left()) + 4; x < r.right() - 420; x += 17) {
            // From the body down: the window's overlay covers everything but takes nothing.
            QQuickItem *item = body;
            QQuickItem *deepest = item;
            // childAt takes coordinates local to the item asked, so the scene point is mapped anew
            // at each level.
            while (QQuickItem *c = deepest->childAt(deepest->mapFromScene(QPointF(x, y)).x(),
                                                    deepest->mapFromScene(QPointF(x, y)).y()))
                deepest = c;
            bool quiet = true;
            // Flickables (the page's rows scroll sideways) take the press but
            // hand over only a drag along their own axis.
            for (QQuickItem *i = deepest; i && i != body; i = i->parentItem())
                quiet = quiet && (i->inherits("QQuickFlickable") || i->parentItem() == body ||
                                  (i->acceptedMouseButtons() == Qt::NoButton && !i->acceptTouchEvents()));
            if (quiet && deepest != item)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// Leaves `at` where the stroke ends, for the next stroke or the release. Each step is rounded to
// whole pixels: {140, 0} in 7 steps moves exactly 20 px a time, but an uneven division can end
// slightly off.
void drag(QQuickWindow *w, QPoint &at, QPoint by, int steps)
{
    for (int i = 0; i < steps; ++i) {
        at += by / steps;
        QTest::mouseMove(w, at);
        QTest::qWait(5);
    }
}

} // namespace

class SwipeSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void sequenceSwitchesTheModeOn()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED(body, h, QStringLiteral("pageBody"));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        const auto start = quietPoint(body);
        QVERIFY(start);
        QPoint at = *start;
        QTest::mousePress(h.window(), Qt::LeftButton, {}, at);
        drag(h.window(), at, {140, 0}, 7);
        drag(h.window(), at, {-140, 0}, 7);
        // Right and back is not enough; the third stroke has to complete the sequence.
        QVERIFY(!h.page->state().spoilermode);
        drag(h.window(), at, {140, 0}, 7);
        // Reported at once, before the pointer is lifted.
        QTRY_VERIFY(h.page->state().spoilermode);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(h.page->snackVisible());
        QCOMPARE(h.page->snackText(), h.page->tr(QStringLiteral("Unreleased Content Mode Activated")));
        QCOMPARE(h.page->snackColor(), QStringLiteral("#D32F2F")); // red 700
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void dragStillScrollsAndSliderStillMoves()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED(body, h, QStringLiteral("pageBody"));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        const auto start = quietPoint(body);
        QVERIFY(start);
        QPoint at = *start + QPoint(0, 250);
        QTest::mousePress(h.window(), Qt::LeftButton, {}, at);
        drag(h.window(), at, {0, -240}, 12);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(body->property("contentY").toDouble() > 50);
        QVERIFY(!h.page->state().spoilermode);

        // Scroll back before the slider's scene position is read, as that position moves with the
        // content.
        body->setProperty("contentY", 0);
        NEED(slider, h, QStringLiteral("slider:level"));
        const int before = h.page->state().level;
        // From 90% of the width, the drag goes left by 70% to about 20%: on a 160 px slider, from
        // 144 to 32.
        QPoint s = slider->mapToScene(QPointF(slider->width() * 0.9, slider->height() / 2)).toPoint();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, s);
        drag(h.window(), s, {-int(slider->width() * 0.7), 0}, 8);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, s);
        QTRY_VERIFY(h.page->state().level < before);
        QVERIFY(!h.page->state().spoilermode);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(SwipeSequenceTest)
#include "swipesequence_test.moc"
