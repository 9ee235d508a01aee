#include "analysisfixture.h"
#include "testregistry.h"

#include <QtTest>

// Each card's rows on the fixture with its final fields set by hand: one
// table per group of cards, a case per row and situation.
class CardRowsTest : public QObject {
    Q_OBJECT

    using F = QVariantMap;

private slots:
    void ganyuAndYoimiya_data()
    {
        cardRowColumns();
        // Equal multipliers and bonus sums keep the paper work short.
        const F ganyu{{"frostflakedmgpercent", 100.0}, {"frostflakebloomdmgpercent", 100.0}};
        const auto with = [&](F more) {
            for (auto it = ganyu.cbegin(); it != ganyu.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        QTest::newRow("ganyu ATK: the ratio form without flat parts")
            << "ganyu" << ganyu << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        QTest::newRow("ganyu ATK: any multipliers")
            << "ganyu" << F{{"frostflakedmgpercent", 230.0}, {"frostflakebloomdmgpercent", 391.0}} << "ATK"
            << "DMG+4.5%|DMG+2.6%" << 0;
        // Shenhe's 1972.35 quills join both hits' base: 90 of 3972.35.
        QTest::newRow("ganyu ATK: Shenhe's quills lower it")
            << "ganyu" << with({{"shenheepressOn", true}}) << "ATK" << "DMG+2.3%|DMG+1.3%" << 0;
        QTest::newRow("ganyu crit") << "ganyu" << ganyu << "Crit Rate" << "DMG+6.7%|DMG+2.6%" << 0;
        QTest::newRow("ganyu crit damage") << "ganyu" << ganyu << "Crit Damage" << "DMG+3.3%|DMG+2.6%" << 0;
        QTest::newRow("ganyu damage bonus: as the ratio form")
            << "ganyu" << with({{"bonusCryoDMGpercent", 46.6}}) << "Damage Bonus" << "DMG+6.8%" << 0;
        QTest::newRow("ganyu damage bonus: with Shenhe's quills")
            << "ganyu" << with({{"bonusCryoDMGpercent", 46.6}, {"shenheeholdOn", true}}) << "Damage Bonus"
            << "DMG+6.8%" << 0;
        // The main screen's hits hold Hunter's Path; so does the recomputation.
        QTest::newRow("ganyu damage bonus: with Hunter's Path")
            << "ganyu"
            << with({{"bonusCryoDMGpercent", 46.6}, {"weapon", "hunter"}, {"hunterpassiveOn", true}, {"allEM", 300}})
            << "Damage Bonus" << "DMG+6.8%" << 0;
        // 1 + 0.5 + 0.3 for the bloom, 1 + 0.5 for the arrow: weighed by damage.
        QTest::newRow("ganyu damage bonus: the hits weighed by their damage")
            << "ganyu"
            << with({{"bonusCryoDMGpercent", 50.0}, {"bloomBonusChargedATKDMGpercent", 30.0}})
            << "Damage Bonus" << "DMG+6.1%" << 0;
        QTest::newRow("ganyu RES debuff") << "ganyu" << ganyu << "RES debuff" << "DMG+11.1%" << 0;
        QTest::newRow("ganyu EM") << "ganyu" << ganyu << "EM" << "DMG+18.5%|DMG+4.5%" << 0;
        QTest::newRow("ganyu EM: witch 4-piece")
            << "ganyu" << with({{"witch4pc", true}}) << "EM" << "DMG+16.1%|DMG+3.9%" << 0;
        // An immune enemy leaves nothing to grow: no NaN, no infinity.
        const F immune = with({{"enemyCryores", 0.0}, {"enemyCryoresv", 785}});
        QTest::newRow("ganyu immune: ATK") << "ganyu" << immune << "ATK" << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("ganyu immune: damage bonus") << "ganyu" << immune << "Damage Bonus" << "DMG+0.0%" << 0;
        QTest::newRow("ganyu immune: RES debuff") << "ganyu" << immune << "RES debuff" << "DMG+0.0%" << 0;
        QTest::newRow("ganyu immune: crit keeps its value")
            << "ganyu" << immune << "Crit Rate" << "DMG+6.7%|DMG+2.6%" << 0;
        QTest::newRow("ganyu Shenhe level off the table")
            << "ganyu" << with({{"shenheepressOn", true}, {"shenheelv", 16}}) << "Damage Bonus" << "DMG+NaN%" << 0;

        const F loop{{"hit1dmgpercent", 100.0}, {"hit2dmgpercent", 100.0}, {"hit3dmgpercent", 100.0},
                     {"hit4dmgpercent", 100.0}, {"hit5dmgpercent", 100.0}, {"teikafiredancebonuspercent", 100.0}};
        const auto loopWith = [&](F more) {
            for (auto it = loop.cbegin(); it != loop.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        QTest::newRow("yoimiya ATK: the ratio form without addends")
            << "yoimiya" << loop << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        QTest::newRow("yoimiya ATK: other multipliers")
            << "yoimiya"
            << F{{"hit1dmgpercent", 63.4}, {"hit2dmgpercent", 121.6}, {"hit3dmgpercent", 157.7},
                 {"hit4dmgpercent", 82.4}, {"hit5dmgpercent", 188.2}, {"teikafiredancebonuspercent", 161.7}}
            << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        // Yun Jin adds 2000 x (51.46 + 7.5) / 100 = 1179.2 to each hit of the loop.
        QTest::newRow("yoimiya ATK: Yun Jin lowers it")
            << "yoimiya" << loopWith({{"yunjinqOn", true}}) << "ATK" << "DMG+2.8%|DMG+1.6%" << 0;
        QTest::newRow("yoimiya damage bonus")
            << "yoimiya" << loopWith({{"bonusPyroDMGpercent", 46.6}}) << "Damage Bonus" << "DMG+6.8%" << 0;
        QTest::newRow("yoimiya damage bonus: normal attack bonus counts")
            << "yoimiya" << loopWith({{"bonusNormalATKDMGpercent", 50.0}, {"bonusDMGpercent", 50.0}})
            << "Damage Bonus" << "DMG+5.0%" << 0;
        QTest::newRow("yoimiya RES debuff") << "yoimiya" << loop << "RES debuff" << "DMG+11.1%" << 0;
        QTest::newRow("yoimiya has no EM row") << "yoimiya" << loop << "EM" << "" << 0;
    }
    void ganyuAndYoimiya() { CHECK_CARD_ROW(); }

    void ayakaAndRaiden_data()
    {
        cardRowColumns();
        const F ayaka{{"soumetsucuttingdmgpercent", 202.0}, {"basicatk", 1000}};
        QTest::newRow("ayaka ATK: against the main screen's cutting hit")
            << "ayaka" << ayaka << "ATK" << "DMG+5.0%|DMG+2.9%" << 0;
        QTest::newRow("ayaka ATK: Shenhe's quills lower it")
            << "ayaka" << F{{"soumetsucuttingdmgpercent", 100.0}, {"shenheepressOn", true}} << "ATK"
            << "DMG+2.3%|DMG+1.3%" << 0;
        // The burst's extra crit rate joins the card's rate: 90 + 5 = 95.
        QTest::newRow("ayaka crit: burst crit rate joins")
            << "ayaka" << F{{"allCR", 90.0}, {"burstCR", 5.0}, {"allCD", 150.0}} << "Crit Rate"
            << "DMG+3.1%|DMG+2.4%" << 0;
        QTest::newRow("ayaka crit: capped sum")
            << "ayaka" << F{{"allCR", 95.0}, {"burstCR", 6.0}, {"allCD", 200.0}} << "Crit Rate"
            << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("ayaka damage bonus: burst bonus counts")
            << "ayaka" << F{{"bonusCryoDMGpercent", 26.6}, {"bonusBurstDMGpercent", 20.0}} << "Damage Bonus"
            << "DMG+6.8%" << 0;
        QTest::newRow("ayaka RES debuff at 0: the lowered value counts half")
            << "ayaka" << F{{"enemyCryoresv", 0}, {"enemyCryores", 1.0}} << "RES debuff" << "DMG+5.0%" << 0;
        QTest::newRow("ayaka RES debuff at 85")
            << "ayaka" << F{{"enemyCryoresv", 85}, {"enemyCryores", 1 / 4.4}} << "RES debuff" << "DMG+10.0%" << 0;
        QTest::newRow("ayaka EM") << "ayaka" << ayaka << "EM" << "DMG+18.5%|DMG+4.5%" << 0;
        QTest::newRow("ayaka EM: witch 4-piece")
            << "ayaka" << F{{"witch4pc", true}} << "EM" << "DMG+16.1%|DMG+3.9%" << 0;

        QTest::newRow("raiden ATK: ratio form") << "raiden" << F{} << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        QTest::newRow("raiden crit: burst crit rate joins")
            << "raiden" << F{{"allCR", 90.0}, {"burstCR", 5.0}, {"allCD", 150.0}} << "Crit Rate"
            << "DMG+3.1%|DMG+2.4%" << 0;
        // Base ATK 1000 of 2000 and a bonus sum of 1.5 from here on.
        const F raiden{{"basicatk", 1000}, {"bonusElectroDMGpercent", 50.0}};
        const auto with = [&](F more) {
            for (auto it = raiden.cbegin(); it != raiden.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        QTest::newRow("raiden ER: her own passive alone")
            << "raiden" << raiden << "Energy Recharge" << "DMG+2.7%|DMG+1.7%" << 0;
        // Engulfing Lightning at refinement 1: 28 % of ER over 100 as ATK, up to 80 %.
        QTest::newRow("raiden ER: Engulfing Lightning under its cap")
            << "raiden" << with({{"engulfinglightningpassive1On", true}, {"allER", 370.0}}) << "Energy Recharge"
            << "DMG+4.1%|DMG+2.7%" << 0;
        QTest::newRow("raiden ER: the raised value reaches the cap on the left")
            << "raiden" << with({{"engulfinglightningpassive1On", true}, {"allER", 376.0}}) << "Energy Recharge"
            << "DMG+2.7%|DMG+2.7%" << 0;
        QTest::newRow("raiden ER: past the cap on both halves")
            << "raiden" << with({{"engulfinglightningpassive1On", true}, {"allER", 380.0}}) << "Energy Recharge"
            << "DMG+2.7%|DMG+1.7%" << 0;
        // Emblem: a quarter of ER as burst bonus up to 75, judged on the raised value.
        const F emblem{{"basicatk", 1000}, {"bonusBurstDMGpercent", 72.5}, {"tsuba4pc", true}};
        QTest::newRow("raiden ER: Emblem, only the max roll fits")
            << "raiden" << [&] { F f = emblem; f.insert("allER", 290.0); return f; }() << "Energy Recharge"
            << "DMG+2.3%|DMG+2.4%" << 0;
        QTest::newRow("raiden ER: Emblem, neither fits")
            << "raiden" << [&] { F f = emblem; f.insert("allER", 294.0); return f; }() << "Energy Recharge"
            << "DMG+2.3%|DMG+1.5%" << 0;
        QTest::newRow("raiden RES debuff: electro")
            << "raiden" << F{{"enemyElectroresv", 80}, {"enemyElectrores", 1 / 4.2}} << "RES debuff"
            << "DMG+26.0%" << 0;
    }
    void ayakaAndRaiden() { CHECK_CARD_ROW(); }
};

LUMIVANE_TEST(CardRowsTest)
#include "cardrows_test.moc"
