/*
 * Pins the text made from numbers and the parsing of numbers back from text. The formatters differ
 * in how many digits they keep: the shortest exact form, one decimal, a given number of decimals,
 * or an integer count of tenths. Rounding goes by the exact binary value of the double, with true
 * ties going away from zero. The last test switches the process-wide locale to show that parsing
 * does not follow it.
 */
#include "core/format/format.h"
#include "testregistry.h"

#include <QTest>
#include <limits>

class FormatTest : public QObject {
    Q_OBJECT
private slots:
    void shortest_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("whole real keeps .0") << 100.0 << "100.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("fraction") << 7.26 << "7.26";
        // Large and tiny values are written out in full, because exponent notation is not wanted
        // at either end.
        QTest::newRow("no exponent large") << 1e5 << "100000.0";
        QTest::newRow("no exponent huge") << 1e21 << "1000000000000000000000.0";
        QTest::newRow("no exponent tiny") << -1.4e-14 << "-0.000000000000014";
        // Shortest means the fewest digits that read back as the same double. The sum is not the
        // double nearest 0.3, so all 17 digits have to show.
        QTest::newRow("binary noise shown") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("+inf") << inf << "Infinity";
        QTest::newRow("-inf") << -inf << "-Infinity";
    }
    void shortest()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatShortest(value), text);
    }

    void oneDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("7.26") << 7.26 << "7.3";
        // 0.25 is exact in binary and so a real tie; rounding half to even would give 0.2 here.
        QTest::newRow("0.25 ties away") << 0.25 << "0.3";
        QTest::newRow("12.25 ties away") << 12.25 << "12.3";
        QTest::newRow("12") << 12.0 << "12.0";
        QTest::newRow("negative") << -0.25 << "-0.3";
        // A negative value that rounds to zero keeps its sign, while negative zero itself, further
        // down, is written without one.
        QTest::newRow("tiny") << -1.4e-14 << "-0.0";
        QTest::newRow("1e5") << 1e5 << "100000.0";
        QTest::newRow("0.75 ties away") << 0.75 << "0.8";
        QTest::newRow("negative 12.75 ties away") << -12.75 << "-12.8";
        // The double for 0.15 lies slightly below 0.15 and rounds down. Multiplying by ten first
        // would land on exactly 1.5 and wrongly round up to 0.2.
        QTest::newRow("0.15 is below its tie") << 0.15 << "0.1";
        QTest::newRow("0.05 is above its tie") << 0.05 << "0.1";
        QTest::newRow("negative zero") << -0.0 << "0.0";
        // Doubles of this size are 0.125 apart, so the half is stored exactly and must survive.
        QTest::newRow("1e15 and a half") << 1e15 + 0.5 << "1000000000000000.5";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000.0";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NaN";
    }
    void oneDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatOneDecimal(value), text);
    }

    void tenths_data()
    {
        QTest::addColumn<qint64>("tenths");
        QTest::addColumn<QString>("text");
        // Adding in integer tenths avoids binary noise: 9 + 9 is 18, written as 1.8.
        QTest::newRow("0.9 + 0.3 x 3, not 1.7999999999999998") << qint64(9 + 3 * 3) << "1.8";
        QTest::newRow("whole keeps its point") << qint64(40) << "4.0";
        QTest::newRow("zero") << qint64(0) << "0.0";
        QTest::newRow("below one") << qint64(5) << "0.5";
        // Integer division of -5 by 10 gives 0 and loses the sign, so this row catches a minus
        // taken from the whole part.
        QTest::newRow("negative") << qint64(-5) << "-0.5";
        QTest::newRow("large") << qint64(1234567) << "123456.7";
        // The lowest qint64 has no positive counterpart, so simply negating it to get its digits
        // would overflow.
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "-922337203685477580.8";
    }
    void tenths()
    {
        QFETCH(qint64, tenths);
        QFETCH(QString, text);
        QCOMPARE(formatTenths(tenths), text);
    }

    void fixedAndInt()
    {
        QCOMPARE(formatFixed(2.675, 2), QStringLiteral("2.67")); // the binary value lies below the tie
        QCOMPARE(formatFixed(0.125, 2), QStringLiteral("0.13")); // an exact tie rounds away
        QCOMPARE(formatFixed(1e5, 0), QStringLiteral("100000"));
        QCOMPARE(formatInt(-42), QStringLiteral("-42"));
    }

    void parsingIgnoresLocale()
    {
        // German writes a decimal comma, so a parser that followed the default locale would reject
        // "12.5" and accept "12,5".
        QLocale::setDefault(QLocale(QLocale::German));
        double d = 0;
        QVERIFY(parseDouble(QStringLiteral("12.5"), d));
        QCOMPARE(d, 12.5);
        QVERIFY(!parseDouble(QStringLiteral("12,5"), d));
        qint64 i = 0;
        // Leading zeros do not switch to octal, which would read this as 37.
        QVERIFY(parseInt(QStringLiteral("0045"), i));
        QCOMPARE(i, 45);
        // The default locale belongs to the whole process, so German must not carry over into
        // tests that run later.
        QLocale::setDefault(QLocale::c());
    }
};

LUMIVANE_TEST(FormatTest)
#include "format_test.moc"
