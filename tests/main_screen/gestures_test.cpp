/*
 * Drives the swipe recogniser with scripted movements, without real touch input. The line tests
 * feed one GestureLine and read its started, completed and failed flags. The detector tests feed a
 * sequence of lines between pan start and pan end and collect what the callback reports. The last
 * test checks how a sequence is read from text.
 */
#include "main_screen/gestures/gestures.h"
#include "testregistry.h"

#include <QTest>

using Moves = QList<QPointF>;
// Lets the enum travel in a test table's column. It has to stand at file scope and ahead of the
// first use of the type there.
Q_DECLARE_METATYPE(SwipeDirection)

class GesturesTest : public QObject {
    Q_OBJECT

private slots:
    // Start bound included, completion bound excluded, sideways bound included.
    void line_data()
    {
        QTest::addColumn<SwipeDirection>("direction");
        QTest::addColumn<Moves>("moves");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("failed");
        const auto R = SwipeDirection::Right, L = SwipeDirection::Left, U = SwipeDirection::Up,
                   D = SwipeDirection::Down;
        QTest::newRow("25 starts") << R << Moves{{25, 0}} << true << false << false;
        // Movements are summed, 10 + 14.9 = 24.9, which stays just under the start bound of 25.
        QTest::newRow("24.9 does not") << R << Moves{{10, 0}, {14.9, 0}} << false << false << false;
        QTest::newRow("up starts at -25") << U << Moves{{0, -25}} << true << false << false;
        QTest::newRow("wrong way never starts") << D << Moves{{0, -200}} << false << false << false;
        // The starting movement counts again: 25 + 75 = 100 exactly is not complete.
        QTest::newRow("exactly 100 is not complete") << R << Moves{{25, 0}, {75, 0}} << true << false << false;
        QTest::newRow("100.1 is complete") << R << Moves{{25, 0}, {75.1, 0}} << true << true << false;
        // A single movement can both start and complete a swipe, as its whole length counts.
        QTest::newRow("one movement of 120") << L << Moves{{-120, 0}} << true << true << false;
        QTest::newRow("sideways 40 fails") << R << Moves{{25, 0}, {0, 40}} << true << false << true;
        QTest::newRow("sideways 39.9 holds") << R << Moves{{25, 0}, {0, 39.9}} << true << false << false;
        // 30 + 39 would be past the sideways bound of 40, so the row holds only if the drift
        // before the start is left out.
        QTest::newRow("sideways before the start is forgotten")
            << R << Moves{{0, 30}, {25, 0}, {0, 39}} << true << false << false;
        // The last movement would bring the swipe to 225 upwards, yet it stays incomplete because
        // the failure came first.
        QTest::newRow("a failed swipe takes no more") << U << Moves{{0, -25}, {-40, 0}, {0, -200}} << true << false
                                                      << true;
        // Completed and failed are not exclusive: drift after completion still sets failed and
        // leaves completed set.
        QTest::newRow("completion resets nothing") << D << Moves{{0, 120}, {40, 0}} << true << true << true;
    }
    void line()
    {
        QFETCH(SwipeDirection, direction);
        QFETCH(Moves, moves);
        GestureLine g(direction);
        for (const QPointF &m : moves)
            g.update(m.x(), m.y());
        QTEST(g.started(), "started");
        QTEST(g.completed(), "completed");
        QTEST(g.failed(), "failed");
        // Reset has to clear all three flags from whatever state the row ended in.
        g.reset();
        QVERIFY(!g.started() && !g.completed() && !g.failed());
    }

    // Script: "s" pan start, "e" pan end, "r" fresh swipes (a rebuild), "x,y" a movement.
    void detector_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<bool>>("calls");
        const QString seq = QStringLiteral("120,0 -120,0 120,0");
        // There is no "e" in this script, so success has to be reported by the movement that
        // completes the last swipe.
        QTest::newRow("whole sequence, at once") << QStringLiteral("s ") + seq << QList<bool>{true};
        QTest::newRow("lifting after completion adds nothing") << "s " + seq + " e" << QList<bool>{true};
        QTest::newRow("lifted mid-way") << QStringLiteral("s 120,0 e") << QList<bool>{false};
        // The 40 sideways comes after the first swipe is complete and spoils it after the fact.
        // The attempt is then dropped with no call at all, not even false at the lift.
        QTest::newRow("previous swipe drifts sideways: silent")
            << QStringLiteral("s 120,0 0,40 -120,0 120,0 e") << QList<bool>{};
        QTest::newRow("previous swipe drift below 40 is fine")
            << QStringLiteral("s 120,0 0,39 -120,0 120,0") << QList<bool>{true};
        QTest::newRow("current swipe fails, reported at the end")
            << QStringLiteral("s 30,0 0,40 200,0 e") << QList<bool>{false};
        QTest::newRow("no pan, no report") << QStringLiteral("120,0 -120,0 120,0 e") << QList<bool>{};
        QTest::newRow("drawn twice") << "s " + seq + " e s " + seq + " e" << QList<bool>{true, true};
        // The lines are replaced by fresh ones after the first swipe, and the remaining two must
        // still finish the sequence.
        QTest::newRow("a rebuild mid-drag keeps the place") << QStringLiteral("s 120,0 r -120,0 120,0")
                                                            << QList<bool>{true};
        // The second "s" throws away the first swipe, so the two movements after it cannot make up
        // all three and the lift reports false.
        QTest::newRow("a new pan starts over") << QStringLiteral("s 120,0 s -120,0 120,0 e") << QList<bool>{false};
    }
    void detector()
    {
        QFETCH(QString, script);
        const std::vector<SwipeDirection> dirs{SwipeDirection::Right, SwipeDirection::Left, SwipeDirection::Right};
        QList<bool> calls;
        // Each report is appended, so the comparison covers the number and order of calls as well
        // as their values.
        CustomGestureDetector d(gestureLines(dirs), [&](bool ok) { calls.append(ok); });
        // Any step other than s, e or r is taken as a movement. Text that is no number reads as 0,
        // so a typing slip in a script would pass as no movement.
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"s")
                d.panStart();
            else if (step == u"e")
                d.panEnd();
            else if (step == u"r")
                d.replaceGestures(gestureLines(dirs));
            else
                d.panUpdate(step.section(u',', 0, 0).toDouble(), step.section(u',', 1, 1).toDouble());
        }
        QTEST(calls, "calls");
    }

    void sequenceSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Mixed case and a space after the comma are accepted.
        QTest::newRow("three") << QStringLiteral("up, Right,down") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("unknown word") << QStringLiteral("up,sideways,down") << false;
    }
    void sequenceSetting()
    {
        QFETCH(QString, text);
        QTEST(parseSwipeSequence(text).has_value(), "valid");
        // The built-in sequence does not depend on the row's text and must hold at least one
        // swipe.
        QVERIFY(!unreleasedContentSequence().empty());
    }
};

LUMIVANE_TEST(GesturesTest)
#include "gestures_test.moc"
