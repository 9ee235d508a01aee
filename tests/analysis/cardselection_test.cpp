#include "analysisfixture.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// "icon 500x500: ATK, Crit Rate, ..." per card, cards joined with " / ";
// "message" for the card without rows, no "icon" for a card without the box.
QString describe(const std::vector<AnalysisCard> &cards)
{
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

const QString kCommon = QStringLiteral("ATK, Crit Rate, Crit Damage, Damage Bonus, RES debuff");

} // namespace

class CardSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void cardsOfEachCharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ganyu") << "ganyu" << "icon 500x500: " + kCommon + ", EM";
        QTest::newRow("yoimiya") << "yoimiya" << "icon 500x500: " + kCommon;
        QTest::newRow("ayaka") << "ayaka" << "icon 500x500: " + kCommon + ", EM";
        QTest::newRow("raiden") << "raiden" << "icon 560x500: " + kCommon + ", Energy Recharge";
        QTest::newRow("hutao") << "hutao" << "";
        QTest::newRow("eula") << "eula" << "";
        QTest::newRow("itto") << "itto" << "";
        QTest::newRow("xiao") << "xiao" << "";
        QTest::newRow("zhongli") << "zhongli" << "icon 300x300 message";
        QTest::newRow("yae") << "yae" << "";
        QTest::newRow("ayato") << "ayato" << "";
        QTest::newRow("xingqiu") << "xingqiu" << "";
        QTest::newRow("xiangling") << "xiangling" << "";
        QTest::newRow("yelan") << "yelan" << "";
        QTest::newRow("tartaglia") << "tartaglia" << "";
        QTest::newRow("kokomi") << "kokomi" << "";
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
};

LUMIVANE_TEST(CardSelectionTest)
#include "cardselection_test.moc"
