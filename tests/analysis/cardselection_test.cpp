/*
 * Pins down which analysis cards a build gets, from a character key to one line of text. Each
 * row's key goes through analysisFixture to analysisCards, and describe flattens the resulting
 * cards into a string that is compared whole. A change in card size, icon, row order or row halves
 * therefore shows up as a text difference. A separate test checks that two cards of one character
 * carry different keys.
 */
#include "analysisfixture.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// "icon 500x500: ATK, Crit Rate, ..." per card, cards joined with " / ";
// "message" for the card without rows, no "icon" for a card without the box.
QString describe(const std::vector<AnalysisCard> &cards)
{
    // Without cards the list stays empty and joins to an empty string, which is what the diy and
    // paimon rows expect.
    QStringList parts;
    for (const AnalysisCard &card : cards) {
        QString text = card.icon ? QStringLiteral("icon ") : QString();
        text += QStringLiteral("%1x%2").arg(card.width).arg(card.height);
        if (card.message) {
            text += QStringLiteral(" message");
        } else {
            QStringList labels;
            for (const StatGainRow &row : card.rows) {
                labels << gainIncrements(row.stat).label.toString();
                // A paired row has both halves, a single row only the left.
                if (row.right.has_value() != isPaired(row.stat))
                    labels.last() += QStringLiteral("(bad halves)");
            }
            text += QStringLiteral(": ") + labels.join(QStringLiteral(", "));
        }
        parts << text;
    }
    return parts.join(QStringLiteral(" / "));
}

// Yelan and Kokomi spell out their lists instead of using this one: Yelan's has HP in place of
// ATK, Kokomi's has no crit rows.
const QString kCommon = QStringLiteral("ATK, Crit Rate, Crit Damage, Damage Bonus, RES debuff");

} // namespace

class CardSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void cardsOfEachCharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("expected");
        // The + binds tighter than <<, so the joined text fills one column.
        QTest::newRow("ganyu") << "ganyu" << "icon 500x500: " + kCommon + ", EM";
        QTest::newRow("yoimiya") << "yoimiya" << "icon 500x500: " + kCommon;
        QTest::newRow("ayaka") << "ayaka" << "icon 500x500: " + kCommon + ", EM";
        QTest::newRow("raiden") << "raiden" << "icon 560x500: " + kCommon + ", Energy Recharge";
        QTest::newRow("hutao") << "hutao" << "icon 500x500: " + kCommon + ", EM, HP";
        QTest::newRow("eula") << "eula" << "icon 500x500: " + kCommon;
        QTest::newRow("itto") << "itto" << "icon 500x500: " + kCommon + ", DEF";
        QTest::newRow("xiao") << "xiao" << "icon 500x500: " + kCommon;
        QTest::newRow("zhongli") << "zhongli" << "icon 300x300 message";
        QTest::newRow("yae") << "yae" << "icon 560x500: " + kCommon + ", EM";
        QTest::newRow("ayato") << "ayato" << "icon 500x500: " + kCommon + ", HP";
        QTest::newRow("xingqiu") << "xingqiu" << "icon 500x500: " + kCommon + ", Energy Recharge";
        QTest::newRow("xiangling") << "xiangling" << "icon 500x500: " + kCommon + ", EM, Energy Recharge";
        QTest::newRow("yelan") << "yelan" << "icon 500x500: HP, Crit Rate, Crit Damage, Damage Bonus, RES debuff, Energy Recharge";
        // The second card has no icon and no EM row, so its part starts directly with the size.
        QTest::newRow("tartaglia") << "tartaglia" << "icon 500x500: " + kCommon + ", EM / 500x300: " + kCommon;
        QTest::newRow("kokomi") << "kokomi" << "icon 500x500: ATK, HP, Damage Bonus, RES debuff, Healing Bonus";
        QTest::newRow("tighnari") << "tighnari" << "icon 300x300 message";
        QTest::newRow("diy") << "diy" << "";
        QTest::newRow("not a character") << "paimon" << "";
    }
    void cardsOfEachCharacter()
    {
        QFETCH(QString, character);
        QFETCH(QString, expected);
        QCOMPARE(describe(analysisCards(analysisFixture(character))), expected);
    }

    // Tartaglia's two cards keep apart in the dialog's model.
    void cardKeysAreUnique()
    {
        const std::vector<AnalysisCard> cards = analysisCards(analysisFixture(QStringLiteral("tartaglia")));
        // QCOMPARE leaves the function when it fails, so the two index accesses below run only
        // with two cards present.
        QCOMPARE(cards.size(), std::size_t(2));
        QCOMPARE(cards[0].key, QStringLiteral("tartaglia:1"));
        QCOMPARE(cards[1].key, QStringLiteral("tartaglia:2"));
    }
};

LUMIVANE_TEST(CardSelectionTest)
#include "cardselection_test.moc"
