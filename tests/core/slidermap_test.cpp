/*
 * Checks the arithmetic between a slider and the value it stores. Going in, sliderValueFromInput
 * turns the control's position into a real value and truncateSliderValue cuts that to the stored
 * integer. Going back, sliderThumbPosition finds where the thumb sits for a stored value. A range
 * with 0 divisions is continuous and works in values; otherwise positions are stop numbers from 0
 * to divisions.
 */
#include "core/controls/slidermap.h"
#include "testregistry.h"

#include <QTest>

class SliderMapTest : public QObject {
    Q_OBJECT

private slots:
    // Every stop of a discrete slider must land on the table key it stands for.
    void stops_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("divisions");
        QTest::addColumn<QList<int>>("stored");
        // The stops are evenly spaced reals and truncation makes them table keys: stop 1 is 1 + 89
        // / 9 = 10.89, stored as 10, and stop 2 is 20.78, stored as 20. Rounding to nearest would
        // give 11 and 21, which are not in the list.
        QTest::newRow("character level") << 1.0 << 90.0 << 9 << QList<int>{1, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        QTest::newRow("weapon level") << 1.0 << 90.0 << 18
                                      << QList<int>{1, 5, 10, 15, 20, 25, 30, 35, 40, 45,
                                                    50, 55, 60, 65, 70, 75, 80, 85, 90};
        QTest::newRow("piece level") << 1.0 << 20.0 << 5 << QList<int>{1, 4, 8, 12, 16, 20};
        QTest::newRow("star") << 4.0 << 5.0 << 1 << QList<int>{4, 5};
        // With 30 divisions between 1 and 2, the first 30 stops truncate to 1 and only the last
        // one reaches 2.
        QList<int> grimheart(30, 1);
        grimheart.append(2);
        QTest::newRow("grimheart") << 1.0 << 2.0 << 30 << grimheart;
        // The expected values use integer division after the multiplication: k = 7 gives 1 + 28 /
        // 30 = 1, and k = 8 gives 1 + 32 / 30 = 2.
        QList<int> waves;
        for (int k = 0; k <= 30; ++k)
            waves.append(1 + 4 * k / 30);
        QTest::newRow("resonant waves") << 1.0 << 5.0 << 30 << waves;
        QList<int> resolve;
        for (int k = 0; k <= 60; ++k)
            resolve.append(k);
        QTest::newRow("resolve stack") << 0.0 << 60.0 << 60 << resolve;
    }
    void stops()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, divisions);
        QFETCH(QList<int>, stored);
        const SliderRange range{from, to, divisions};
        // There is one more stop than there are divisions. Checking the length first keeps
        // stored[k] in range below.
        QCOMPARE(stored.size(), divisions + 1);
        for (int k = 0; k <= divisions; ++k) {
            const std::optional<double> reported = sliderValueFromInput(range, k);
            QVERIFY(reported);
            QCOMPARE(truncateSliderValue(*reported), std::optional<int>(stored[k]));
        }
    }

    void continuousPassesValue_data()
    {
        QTest::addColumn<double>("input");
        QTest::addColumn<int>("stored");
        QTest::newRow("left end") << 1.0 << 1;
        // A value just under the end must not be rounded up to it.
        QTest::newRow("just short of the end") << 99.99 << 99;
        QTest::newRow("right end") << 100.0 << 100;
    }
    void continuousPassesValue()
    {
        QFETCH(double, input);
        QFETCH(int, stored);
        const std::optional<double> reported = sliderValueFromInput({1, 100, 0}, input);
        QVERIFY(reported);
        QCOMPARE(truncateSliderValue(*reported), std::optional<int>(stored));
    }

    void thumb_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("divisions");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("position");
        // Level 10 came from stop 1, so the thumb returns there. A plain proportion would put it
        // at 9 / 89 * 9 = 0.91, and it would jump after release.
        QTest::newRow("level 10 on the stop that stored it") << 1.0 << 90.0 << 9 << 10.0 << 1.0;
        QTest::newRow("weapon level 45 on its stop") << 1.0 << 90.0 << 18 << 45.0 << 9.0;
        QTest::newRow("grimheart 1 at the left end") << 1.0 << 2.0 << 30 << 1.0 << 0.0;
        // Several stops store 2, and the first of them is stop 8, where 1 + 8 * 4 / 30 = 2.07.
        QTest::newRow("resonant waves 2 on the first stop giving 2") << 1.0 << 5.0 << 30 << 2.0 << 8.0;
        // No stop stores 55, so the thumb falls back to the proportion, 54 / 89 * 9 = 5.46.
        QTest::newRow("level 55 from a record between stops") << 1.0 << 90.0 << 9 << 55.0 << 54.0 / 89.0 * 9.0;
        QTest::newRow("above the range is clamped") << 1.0 << 90.0 << 9 << 95.0 << 9.0;
        QTest::newRow("below the range is clamped") << 1.0 << 20.0 << 5 << 0.0 << 0.0;
        QTest::newRow("continuous shows the value") << 1.0 << 100.0 << 0 << 37.0 << 37.0;
        QTest::newRow("continuous clamped") << 0.0 << 100.0 << 0 << 130.0 << 100.0;
    }
    void thumb()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, divisions);
        QFETCH(double, stored);
        QFETCH(double, position);
        QCOMPARE(sliderThumbPosition({from, to, divisions}, stored), position);
    }

    void refusesWhatCannotBeStored()
    {
        QVERIFY(!sliderValueFromInput({1, 90, 9}, std::nan("")));
        QVERIFY(!truncateSliderValue(std::numeric_limits<double>::infinity()));
        // 1e12 is finite but beyond a 32-bit int, where the conversion would be undefined
        // behaviour.
        QVERIFY(!truncateSliderValue(1e12));
    }
};

LUMIVANE_TEST(SliderMapTest)
#include "slidermap_test.moc"
