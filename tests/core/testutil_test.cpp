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
        // Under 1 the bound is absolute (1e-9): a figure near zero compares
        // to zero; above 1 it is relative, so a figure of 10 or 999 is held
        // as closely as one of a million, not to some absolute floor.
        QTest::newRow("a figure of 10 just past the tolerance, above") << 10.0 * (1 + 3e-9) << 10.0 << false;
        QTest::newRow("a figure of 999 just past the tolerance, below") << 999.0 * (1 - 3e-9) << 999.0 << false;
        QTest::newRow("a figure of 10 within") << 10.0 * (1 + 5e-10) << 10.0 << true;
        QTest::newRow("a fraction past its absolute bound") << 0.5 + 3e-9 << 0.5 << false;
        QTest::newRow("a fraction within its absolute bound") << 0.5 - 5e-10 << 0.5 << true;
        QTest::newRow("next to nothing for zero") << 5e-10 << 0.0 << true;
        QTest::newRow("a speck past the bound for zero") << -3e-9 << 0.0 << false;
        QTest::newRow("NaN for NaN") << nan << nan << true;
        QTest::newRow("NaN for a number") << nan << 1.0 << false;
        QTest::newRow("infinity for a huge figure") << inf << 1e300 << false;
        QTest::newRow("minus infinity for infinity") << -inf << inf << false;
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

    // The bound a caller gives: relative above 1, absolute below.
    void givenTolerance_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("passes");
        QTest::newRow("within 1 %, above") << 202.0 << 200.0 << true;
        QTest::newRow("past 1 %, below") << 197.0 << 200.0 << false;
        QTest::newRow("a fraction within 0.01 absolute") << 0.305 << 0.3 << true;
        QTest::newRow("a fraction past 0.01 absolute") << 0.285 << 0.3 << false;
    }

    void givenTolerance()
    {
        QFETCH(double, actual);
        QFETCH(double, expected);
        QFETCH(bool, passes);
        QCOMPARE(qFuzzyRel(actual, expected, 0.01), passes);
    }

    // Where the tests read the checkout's files from: the build's setting,
    // else the folder the test runs in.
    void sourceFolder()
    {
        const QByteArray before = qgetenv("LUMIVANE_SOURCE_DIR");
        const bool had = qEnvironmentVariableIsSet("LUMIVANE_SOURCE_DIR");
        qputenv("LUMIVANE_SOURCE_DIR", "/srv/checkout-7");
        const QString given = sourceDir();
        qunsetenv("LUMIVANE_SOURCE_DIR");
        const QString unset = sourceDir();
        if (had)
            qputenv("LUMIVANE_SOURCE_DIR", before);
        QCOMPARE(given, QStringLiteral("/srv/checkout-7"));
        QCOMPARE(unset, QStringLiteral("."));
    }
};

LUMIVANE_TEST(RelativeComparisonTest)
#include "testutil_test.moc"
