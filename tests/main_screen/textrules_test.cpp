/*
 * Checks the rules that filter typed text in number fields and the readers that turn the accepted
 * text into a value. The rows give the text before an edit and the text after typing; the rule
 * returns what to show and whether that differs from before. The shown text then goes through the
 * matching reader, so a row covers the path from keystroke to stored number.
 */
#include "main_screen/handlers/textrules.h"
#include "testregistry.h"

#include <QTest>

class TextRulesTest : public QObject {
    Q_OBJECT

private slots:
    void digits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("stored");
        // Leading zeros stay in the text and vanish only in the number.
        QTest::newRow("leading zeros") << "004" << "0045" << 4 << "0045" << true << 45;
        QTest::newRow("emptied") << "8" << "" << 4 << "" << true << 0;
        QTest::newRow("pasted text keeps digits") << "" << "1a2b3" << 4 << "123" << true << 123;
        // The changed flag compares the result with the earlier text, not with what was typed, so
        // a refused letter reports false.
        QTest::newRow("letter refused") << "12" << "12x" << 4 << "12" << false << 12;
        QTest::newRow("sign and point dropped") << "" << "-1.5" << 4 << "15" << true << 15;
        QTest::newRow("full field refuses more") << "999" << "9999" << 3 << "999" << false << 999;
        // Characters beyond maxLength are cut from the end, leaving the first four digits.
        QTest::newRow("long paste is cut") << "1" << "123456" << 4 << "1234" << true << 1234;
        // Only 0 to 9 pass. A Unicode-aware test such as QChar::isDigit would let the two
        // Arabic-Indic digits through.
        QTest::newRow("non-ASCII digits dropped") << "" << QString::fromUtf8("١٢3") << 4 << "3" << true << 3;
    }
    void digits()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(int, maxLength);
        QFETCH(QString, shown);
        QFETCH(bool, changed);
        QFETCH(int, stored);
        const TextEdit edit = applyDigitRule(before, typed, maxLength);
        QCOMPARE(edit.text, shown);
        QCOMPARE(edit.changed, changed);
        QCOMPARE(readWholeText(edit.text), stored);
    }

    void decimals_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<double>("stored");
        QTest::newRow("third decimal dropped") << "1.23" << "1.234" << "1.23" << false << 1.23;
        QTest::newRow("two decimals") << "123.4" << "123.45" << "123.45" << true << 123.45;
        // A trailing point must survive in the text, or a decimal could not be typed one key at a
        // time; it reads as 12.
        QTest::newRow("trailing point") << "12" << "12." << "12." << true << 12.0;
        QTest::newRow("emptied") << "5" << "" << "" << true << 0.0;
        QTest::newRow("letter after digits dropped") << "12" << "12a" << "12" << false << 12.0;
        QTest::newRow("leading point refused") << "" << "." << "" << false << 0.0;
        // Text that starts with a point is refused and the earlier text stays, but a fully emptied
        // field is accepted and reads as 0.
        QTest::newRow("first digit deleted keeps the field") << "1.5" << ".5" << "1.5" << false << 1.5;
        QTest::newRow("second point dropped") << "1." << "1.." << "1." << false << 1.0;
    }
    void decimals()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, changed);
        QFETCH(double, stored);
        const TextEdit edit = applyDecimalRule(before, typed);
        QCOMPARE(edit.text, shown);
        QCOMPARE(edit.changed, changed);
        QCOMPARE(readDecimalText(edit.text), stored);
    }

    void unreadableTextReadsAsZero()
    {
        // The readers take all of the text or nothing: "12a" gives 0 rather than 12, and a number
        // too large for int also gives 0.
        QCOMPARE(readWholeText(QStringLiteral("12a")), 0);
        QCOMPARE(readWholeText(QStringLiteral("99999999999")), 0);
        QCOMPARE(readDecimalText(QStringLiteral("abc")), 0.0);
    }
};

LUMIVANE_TEST(TextRulesTest)
#include "textrules_test.moc"
