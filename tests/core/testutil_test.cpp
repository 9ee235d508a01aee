#include "testregistry.h"
#include "testutil.h"

#include <QTest>
#include <limits>

// Every damage figure in the logic tests goes through QCOMPARE_REL: a
// comparison that lets a wrong figure through on one side weakens them all.
// A comparison that must fail is observed as an expected failure; one that
// passes where it should fail leaves QEXPECT_FAIL unanswered, which fails.
class RelativeComparisonTest : public QObject {
    Q_OBJECT
private slots:
    void comparison_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("passes");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();

        QTest::newRow("half too low") << 500.0 << 1000.0 << false;
        QTest::newRow("half too high") << 1500.0 << 1000.0 << false;
        QTest::newRow("just past the tolerance, below") << 1000.0 * (1 - 3e-9) << 1000.0 << false;
        QTest::newRow("just past the tolerance, above") << 1000.0 * (1 + 3e-9) << 1000.0 << false;
        QTest::newRow("within, below") << 1000.0 * (1 - 5e-10) << 1000.0 << true;
        QTest::newRow("within, above") << 1000.0 * (1 + 5e-10) << 1000.0 << true;
        QTest::newRow("a large negative figure within") << -1e6 * (1 + 5e-10) << -1e6 << true;
        QTest::newRow("a large negative figure too low") << -1.5e6 << -1e6 << false;
        QTest::newRow("NaN for NaN") << nan << nan << true;
        QTest::newRow("a number for NaN") << 1.0 << nan << false;
        QTest::newRow("a huge figure for infinity") << 1e300 << inf << false;
        QTest::newRow("infinity for infinity") << inf << inf << true;
    }

    void comparison()
    {
        QFETCH(double, actual);
        QFETCH(double, expected);
        QFETCH(bool, passes);
        if (!passes)
            QEXPECT_FAIL("", "the comparison must fail here", Continue);
        QCOMPARE_REL(actual, expected);
    }
};

LUMIVANE_TEST(RelativeComparisonTest)
#include "testutil_test.moc"
