/*
 * Pins the gain texts of single card rows to numbers worked out by hand. Each _data function fills
 * a table, and Qt Test runs the function of the same name once per case, where CHECK_CARD_ROW
 * builds the state, computes the character's hits and reads one row back. A gain is the raised
 * value over the current one, less one, so factors common to both drop out. Each case starts from
 * a fresh fixture, so cases share no state.
 */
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
        // The columns must exist before the first newRow, and each case streams its five values in
        // that order. Qt Test rejects a value whose type differs from its column; the plain string
        // literals are stored as QString.
        cardRowColumns();
        // Equal multipliers and bonus sums keep the paper work short.
        const F ganyu{{"frostflakedmgpercent", 100.0}, {"frostflakebloomdmgpercent", 100.0}};
        // QMap::insert overwrites, so on a shared key the base map's value wins over the one
        // passed in. Pass only keys the base does not set. A case that must change a base value
        // copies the map and inserts into the copy, as some hutao cases do.
        const auto with = [&](F more) {
            for (auto it = ganyu.cbegin(); it != ganyu.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        // 10% of base ATK is 90 on top of 2000, so +4.5%; the 5.8% roll gives 52.2, so +2.6%. Both
        // hits scale with ATK alone here, so their multipliers cancel, which the next case shows
        // with 230 and 391.
        QTest::newRow("ganyu ATK: the ratio form without flat parts")
            << "ganyu" << ganyu << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        QTest::newRow("ganyu ATK: any multipliers")
            << "ganyu" << F{{"frostflakedmgpercent", 230.0}, {"frostflakebloomdmgpercent", 391.0}} << "ATK"
            << "DMG+4.5%|DMG+2.6%" << 0;
        // Shenhe's 1972.35 quills join both hits' base: 90 of 3972.35.
        QTest::newRow("ganyu ATK: Shenhe's quills lower it")
            << "ganyu" << with({{"shenheepressOn", true}}) << "ATK" << "DMG+2.3%|DMG+1.3%" << 0;
        // The crit factor is 1 + 0.5 x 1 = 1.5. Ten points of rate add 0.1, or 6.7%, and 3.9
        // points add 0.039, or 2.6%.
        QTest::newRow("ganyu crit") << "ganyu" << ganyu << "Crit Rate" << "DMG+6.7%|DMG+2.6%" << 0;
        // Crit damage counts only at the 50% rate: 10 points add 0.05 to 1.5, or 3.3%, and 7.8
        // points add 0.039, the same 2.6% as the rate's right half.
        QTest::newRow("ganyu crit damage") << "ganyu" << ganyu << "Crit Damage" << "DMG+3.3%|DMG+2.6%" << 0;
        // The bonus sum goes from 1.466 to 1.566, or +6.8%. Flat additions to a hit's base are
        // multiplied by the same sum, so the quills and Hunter's Path in the next cases leave the
        // figure alone.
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
        // Ten points off a resistance of 10 leave 0, which lifts the multiplier from 0.9 to 1: 1 /
        // 0.9 is +11.1%.
        QTest::newRow("ganyu RES debuff") << "ganyu" << ganyu << "RES debuff" << "DMG+11.1%" << 0;
        // The reaction bonus is 2.78 x EM / (EM + 1400): 100 points of mastery give 0.185 and 23
        // points give 0.045. In the next case the witch set's 0.15 stands in both the current and
        // the raised factor, so 1.335 / 1.15 is only +16.1%.
        QTest::newRow("ganyu EM") << "ganyu" << ganyu << "EM" << "DMG+18.5%|DMG+4.5%" << 0;
        QTest::newRow("ganyu EM: witch 4-piece")
            << "ganyu" << with({{"witch4pc", true}}) << "EM" << "DMG+16.1%|DMG+3.9%" << 0;
        // An immune enemy leaves nothing to grow: no NaN, no infinity.
        const F immune = with({{"enemyCryores", 0.0}, {"enemyCryoresv", 785}});
        QTest::newRow("ganyu immune: ATK") << "ganyu" << immune << "ATK" << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("ganyu immune: damage bonus") << "ganyu" << immune << "Damage Bonus" << "DMG+0.0%" << 0;
        QTest::newRow("ganyu immune: RES debuff") << "ganyu" << immune << "RES debuff" << "DMG+0.0%" << 0;
        // The crit row compares crit factors without the hit's damage, so a resistance multiplier
        // of 0 does not reach it.
        QTest::newRow("ganyu immune: crit keeps its value")
            << "ganyu" << immune << "Crit Rate" << "DMG+6.7%|DMG+2.6%" << 0;
        // A level with no table entry must show as NaN, not as a plausible gain, even in a row
        // where valid quills would cancel out.
        QTest::newRow("ganyu Shenhe level off the table")
            << "ganyu" << with({{"shenheepressOn", true}, {"shenheelv", 16}}) << "Damage Bonus" << "DMG+NaN%" << 0;

        // Five hits at 100% and a Teika bonus of 100% keep each hit at 2000 before additions, so
        // the share of an addend is easy to work out.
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
        // Both bonuses join one sum, 1 + 0.5 + 0.5 = 2, and 0.1 of 2 is 5.0%. Were one of them
        // ignored, the row would read 6.7%.
        QTest::newRow("yoimiya damage bonus: normal attack bonus counts")
            << "yoimiya" << loopWith({{"bonusNormalATKDMGpercent", 50.0}, {"bonusDMGpercent", 50.0}})
            << "Damage Bonus" << "DMG+5.0%" << 0;
        QTest::newRow("yoimiya RES debuff") << "yoimiya" << loop << "RES debuff" << "DMG+11.1%" << 0;
        // A label without a row gives rowText's null string, which compares equal to the empty
        // expected text. A missing card gives a different text, so this also proves that the card
        // exists.
        QTest::newRow("yoimiya has no EM row") << "yoimiya" << loop << "EM" << "" << 0;
    }
    void ganyuAndYoimiya() { CHECK_CARD_ROW(); }

    void ayakaAndRaiden_data()
    {
        cardRowColumns();
        // Base ATK 1000 makes the rolls 100 and 58 of 2000, hence 5.0% and 2.9%; the 202%
        // multiplier cancels.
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
        // 95 + 6 is over 100 already, so the current factor is capped at 1 + 2 = 3 and a higher
        // rate adds nothing.
        QTest::newRow("ayaka crit: capped sum")
            << "ayaka" << F{{"allCR", 95.0}, {"burstCR", 6.0}, {"allCD", 200.0}} << "Crit Rate"
            << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("ayaka damage bonus: burst bonus counts")
            << "ayaka" << F{{"bonusCryoDMGpercent", 26.6}, {"bonusBurstDMGpercent", 20.0}} << "Damage Bonus"
            << "DMG+6.8%" << 0;
        // Below 0 each point counts half: 0 lowered by 10 is -10, whose multiplier is 1.05,
        // against 1 now.
        QTest::newRow("ayaka RES debuff at 0: the lowered value counts half")
            << "ayaka" << F{{"enemyCryoresv", 0}, {"enemyCryores", 1.0}} << "RES debuff" << "DMG+5.0%" << 0;
        // The multiplier at 85 is 1 / (1 + 4 x 0.85) = 1 / 4.4. Lowered to 75 it is 0.25, and 0.25
        // x 4.4 is 1.1.
        QTest::newRow("ayaka RES debuff at 85")
            << "ayaka" << F{{"enemyCryoresv", 85}, {"enemyCryores", 1 / 4.4}} << "RES debuff" << "DMG+10.0%" << 0;
        QTest::newRow("ayaka EM") << "ayaka" << ayaka << "EM" << "DMG+18.5%|DMG+4.5%" << 0;
        QTest::newRow("ayaka EM: witch 4-piece")
            << "ayaka" << F{{"witch4pc", true}} << "EM" << "DMG+16.1%|DMG+3.9%" << 0;

        QTest::newRow("raiden ATK: ratio form") << "raiden" << F{} << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        // With 150 crit damage the current factor is 1 + 0.95 x 1.5 = 2.425. The left roll passes
        // 100 and stops at 2.5, or +3.1%; the right one reaches 98.9 and 2.4835, or +2.4%.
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
        // Each point of ER gives 0.4 points of Electro bonus. Ten points add 4 to a sum of 150, or
        // 2.7%, and 6.5 points add 2.6, or 1.7%.
        QTest::newRow("raiden ER: her own passive alone")
            << "raiden" << raiden << "Energy Recharge" << "DMG+2.7%|DMG+1.7%" << 0;
        // Engulfing Lightning at refinement 1: 28 % of ER over 100 as ATK, up to 80 %.
        QTest::newRow("raiden ER: Engulfing Lightning under its cap")
            << "raiden" << with({{"engulfinglightningpassive1On", true}, {"allER", 370.0}}) << "Energy Recharge"
            << "DMG+4.1%|DMG+2.7%" << 0;
        // At 370, in the case above, 2.8% of base ATK is 28 of 2000, and 1.014 x 1.0267 gives
        // 4.1%. At 376 the weapon stands at 77.28%. Ten more points would make 80.08%, and the ATK
        // part then drops out whole instead of being cut at 80, which leaves the passive's 2.7%.
        // On the right 6.5 points make 79.1%, so both parts stay.
        QTest::newRow("raiden ER: the raised value reaches the cap on the left")
            << "raiden" << with({{"engulfinglightningpassive1On", true}, {"allER", 376.0}}) << "Energy Recharge"
            << "DMG+2.7%|DMG+2.7%" << 0;
        // 386.5 would give 80.22%, so even the smaller roll is over and both halves keep only the
        // passive.
        QTest::newRow("raiden ER: past the cap on both halves")
            << "raiden" << with({{"engulfinglightningpassive1On", true}, {"allER", 380.0}}) << "Energy Recharge"
            << "DMG+2.7%|DMG+1.7%" << 0;
        // Emblem: a quarter of ER as burst bonus up to 75, judged on the raised value.
        const F emblem{{"basicatk", 1000}, {"bonusBurstDMGpercent", 72.5}, {"tsuba4pc", true}};
        // Exactly 75 counts as not fitting: 300 / 4 = 75 leaves the left half with the passive's 4
        // of 172.5, or 2.3%. On the right 296.5 / 4 = 74.1 fits, so 2.6 + 1.625 of 172.5 gives
        // 2.4%.
        QTest::newRow("raiden ER: Emblem, only the max roll fits")
            << "raiden" << [&] { F f = emblem; f.insert("allER", 290.0); return f; }() << "Energy Recharge"
            << "DMG+2.3%|DMG+2.4%" << 0;
        // 300.5 / 4 = 75.1 is over too, so the right half falls back to 2.6 of 172.5, or 1.5%.
        QTest::newRow("raiden ER: Emblem, neither fits")
            << "raiden" << [&] { F f = emblem; f.insert("allER", 294.0); return f; }() << "Energy Recharge"
            << "DMG+2.3%|DMG+1.5%" << 0;
        // The step crosses 75, where the formula changes: 80 gives 1 / 4.2, but 70 gives 1 - 0.7 =
        // 0.3, and 0.3 x 4.2 is 1.26.
        QTest::newRow("raiden RES debuff: electro")
            << "raiden" << F{{"enemyElectroresv", 80}, {"enemyElectrores", 1 / 4.2}} << "RES debuff"
            << "DMG+26.0%" << 0;
    }
    void ayakaAndRaiden() { CHECK_CARD_ROW(); }
    void hutaoEulaItto_data()
    {
        cardRowColumns();
        const F hutao{{"allatk", 2100.0}, {"basicatk", 1000}, {"lvlhp", 15000}, {"allHP", 30000.0},
                      {"eskilllv", 10}, {"weapon", "homa"}, {"lowhpOn", true}, {"paramitapapilioOn", true}};
        // 10% of base HP is 1500. Homa at low HP turns 1.8% of it into 27 ATK, and Paramita at
        // skill level 10 turns 6.26% into 93.9; together 120.9 of 2100 is 5.8%. When Paramita
        // drops out in the next case, Homa's 27 alone give 1.3%.
        QTest::newRow("hutao HP: Homa and Paramita")
            << "hutao" << hutao << "HP" << "DMG+5.8%|DMG+3.3%" << 0;
        // Her current Paramita bonus, 4382, is over 4 x base ATK: that term drops.
        QTest::newRow("hutao HP: Paramita over its cap")
            << "hutao" << [&] { F f = hutao; f.insert("allHP", 70000.0); return f; }() << "HP"
            << "DMG+1.3%|DMG+0.7%" << 0;
        QTest::newRow("hutao HP: neither Homa nor Paramita")
            << "hutao" << F{{"weapon", "deathmatch"}, {"lowhpOn", true}} << "HP" << "DMG+0.0%|DMG+0.0%" << 0;
        // The unknown Paramita share turns the whole row to NaN, although Homa's part could still
        // be worked out.
        QTest::newRow("hutao HP: skill level off the talent table")
            << "hutao" << [&] { F f = hutao; f.insert("eskilllv", 16); return f; }() << "HP"
            << "DMG+NaN%|DMG+NaN%" << 0;
        QTest::newRow("hutao ATK") << "hutao" << F{} << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        QTest::newRow("hutao damage bonus: physical without Paramita")
            << "hutao" << F{{"bonusPhysicalDMGpercent", 46.6}} << "Damage Bonus" << "DMG+6.8%" << 0;
        // During Paramita the physical 46.6 leaves the sum, so the 0.1 is taken of 1 and gives
        // 10.0%.
        QTest::newRow("hutao damage bonus: Paramita moves it to Pyro")
            << "hutao" << F{{"bonusPhysicalDMGpercent", 46.6}, {"paramitapapilioOn", true}} << "Damage Bonus"
            << "DMG+10.0%" << 0;
        QTest::newRow("hutao damage bonus: charged attack bonus counts")
            << "hutao" << F{{"bonusChargedATKDMGpercent", 46.6}} << "Damage Bonus" << "DMG+6.8%" << 0;
        QTest::newRow("hutao RES debuff: Paramita reads Pyro")
            << "hutao" << F{{"paramitapapilioOn", true}, {"enemyPyroresv", 80}, {"enemyPyrores", 1 / 4.2}}
            << "RES debuff" << "DMG+26.0%" << 0;
        // Without Paramita the card must ignore the Pyro resistance of 80 and read the fixture's
        // physical 10. Reading the wrong element would not give 11.1%.
        QTest::newRow("hutao RES debuff: physical")
            << "hutao" << F{{"enemyPyroresv", 80}} << "RES debuff" << "DMG+11.1%" << 0;
        QTest::newRow("hutao EM: witch 4-piece") << "hutao" << F{{"witch4pc", true}} << "EM" << "DMG+16.1%|DMG+3.9%" << 0;

        QTest::newRow("eula ATK") << "eula" << F{} << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        QTest::newRow("eula damage bonus") << "eula" << F{} << "Damage Bonus" << "DMG+10.0%" << 0;
        // Her fourth constellation's 25 stands in both sums.
        QTest::newRow("eula damage bonus: fourth constellation")
            << "eula" << F{{"eulac4On", true}} << "Damage Bonus" << "DMG+8.0%" << 0;
        QTest::newRow("eula crit: burst crit rate caps the current factor already")
            << "eula" << F{{"allCR", 95.0}, {"burstCR", 6.0}} << "Crit Rate" << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("eula RES debuff") << "eula" << F{} << "RES debuff" << "DMG+11.1%" << 0;

        // At 180% of 2000 ATK the slash is 3600 before flat parts. Total DEF 2400 feeds those
        // parts, and base DEF 950 sets the DEF rolls: 95 for 10% and 69.35 for 7.3%.
        const F itto{{"aratakikesagiricomboslashdmgpercent", 180.0}, {"alldef", 2400.0}, {"lvldef", 950}};
        const auto ittoWith = [&](F more) {
            for (auto it = itto.cbegin(); it != itto.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        QTest::newRow("itto ATK: no flat part") << "itto" << itto << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        // Crimson Oni adds 35% of DEF, 840, to the slash. The ATK roll is worth 90 x 1.8 = 162,
        // and 162 of 4440 is 3.6%.
        QTest::newRow("itto ATK: Crimson Oni")
            << "itto" << ittoWith({{"bloodlineofthecrimsononiOn", true}}) << "ATK" << "DMG+3.6%|DMG+2.1%" << 0;
        // Redhorn adds another 40% of DEF, 960, so the same 162 is measured against 5400 and falls
        // to 3.0%.
        QTest::newRow("itto ATK: Crimson Oni and Redhorn")
            << "itto" << ittoWith({{"bloodlineofthecrimsononiOn", true}, {"weapon", "redhorn"}}) << "ATK"
            << "DMG+3.0%|DMG+1.7%" << 0;
        QTest::newRow("itto DEF: no flat part") << "itto" << itto << "DEF" << "DMG+0.0%|DMG+0.0%" << 0;
        // 95 DEF is worth 33.25 at Crimson Oni's 35%, or 0.7% of 4440. With Redhorn, in the next
        // case, 75% counts: 71.25 of 5400 is 1.3%.
        QTest::newRow("itto DEF: Crimson Oni")
            << "itto" << ittoWith({{"bloodlineofthecrimsononiOn", true}}) << "DEF" << "DMG+0.7%|DMG+0.5%" << 0;
        QTest::newRow("itto DEF: Crimson Oni and Redhorn")
            << "itto" << ittoWith({{"bloodlineofthecrimsononiOn", true}, {"weapon", "redhorn"}}) << "DEF"
            << "DMG+1.3%|DMG+1.0%" << 0;
        // At a rate of 100% the 95 DEF is also 95 ATK, worth 171 in the slash. With Crimson Oni's
        // 33.25 that makes 204.25 of 4440, or 4.6%.
        QTest::newRow("itto DEF: Royal Descent turns DEF into ATK too")
            << "itto"
            << ittoWith({{"bloodlineofthecrimsononiOn", true}, {"royaldescentOn", true},
                         {"royaldescentbeholdittotheevildef2atkpercent", 100.0}})
            << "DEF" << "DMG+4.6%|DMG+3.4%" << 0;
        QTest::newRow("itto damage bonus: Royal Descent reads Geo")
            << "itto" << ittoWith({{"royaldescentOn", true}, {"bonusGeoDMGpercent", 46.6}}) << "Damage Bonus"
            << "DMG+6.8%" << 0;
    }
    void hutaoEulaItto() { CHECK_CARD_ROW(); }

    void xiaoYaeAyato_data()
    {
        cardRowColumns();
        // The factor goes from 1.95 to 2 at most, or +2.6%, where an uncapped 105 would give 5.1%.
        // The right roll ends at 98.9, under the cap, and gives 2.0%.
        QTest::newRow("xiao crit: the raised rate counts as 100")
            << "xiao" << F{{"allCR", 95.0}} << "Crit Rate" << "DMG+2.6%|DMG+2.0%" << 0;
        QTest::newRow("xiao ATK") << "xiao" << F{} << "ATK" << "DMG+4.5%|DMG+2.6%" << 0;
        QTest::newRow("xiao damage bonus: physical")
            << "xiao" << F{{"bonusPhysicalDMGpercent", 46.6}} << "Damage Bonus" << "DMG+6.8%" << 0;
        QTest::newRow("xiao damage bonus: plunge bonus counts")
            << "xiao" << F{{"bonusPlungeATKDMGpercent", 46.6}} << "Damage Bonus" << "DMG+6.8%" << 0;
        QTest::newRow("xiao damage bonus: his burst moves it to Anemo")
            << "xiao" << F{{"bonusPhysicalDMGpercent", 46.6}, {"baneofallevilOn", true}} << "Damage Bonus"
            << "DMG+10.0%" << 0;
        QTest::newRow("xiao RES debuff: Anemo during his burst")
            << "xiao" << F{{"baneofallevilOn", true}, {"enemyAnemoresv", 80}, {"enemyAnemores", 1 / 4.2}}
            << "RES debuff" << "DMG+26.0%" << 0;

        QTest::newRow("yae crit: the burst crit rate caps her current factor")
            << "yae" << F{{"allCR", 95.0}, {"burstCR", 6.0}} << "Crit Rate" << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("yae damage bonus")
            << "yae" << F{{"bonusElectroDMGpercent", 46.6}} << "Damage Bonus" << "DMG+6.8%" << 0;
        // 0.15 % DMG bonus per point of mastery, whatever her mastery.
        QTest::newRow("yae EM") << "yae" << F{{"bonusElectroDMGpercent", 46.6}, {"allEM", 500}} << "EM"
                                << "DMG+10.2%|DMG+2.4%" << 0;
        QTest::newRow("yae RES debuff")
            << "yae" << F{{"enemyElectroresv", 85}, {"enemyElectrores", 1 / 4.4}} << "RES debuff" << "DMG+10.0%" << 0;

        const F ayato{{"shunsuikenhit2dmgpercent", 100.0}, {"namisendmgbonuspercent", 1.0}, {"namisenstack", 4}};
        const auto ayatoWith = [&](F more) {
            for (auto it = ayato.cbegin(); it != ayato.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        // T = 2000 + 20000 x 1 x 4 / 100 = 2800.
        QTest::newRow("ayato ATK: Namisen in the total") << "ayato" << ayato << "ATK" << "DMG+3.2%|DMG+1.9%" << 0;
        // The set's addend enlarges the total, so the same 90 ATK is a smaller share than the 3.2%
        // before.
        QTest::newRow("ayato ATK: Echoes joins the total")
            << "ayato" << ayatoWith({{"echo4pc", true}}) << "ATK" << "DMG+2.6%|DMG+1.5%" << 0;
        // The 10% roll is 1200 HP, of which four stacks at 1% count: 48 of 2800 is 1.7%. The 5.8%
        // roll gives 27.84, or 1.0%.
        QTest::newRow("ayato HP") << "ayato" << ayato << "HP" << "DMG+1.7%|DMG+1.0%" << 0;
        // Yun Jin's addend is part of the total that the HP roll is measured against, so a level
        // without an entry turns this row to NaN as well.
        QTest::newRow("ayato HP: Yun Jin level off her table")
            << "ayato" << ayatoWith({{"yunjinqOn", true}, {"yunjinqlv", 16}}) << "HP" << "DMG+NaN%|DMG+NaN%" << 0;
        QTest::newRow("ayato damage bonus")
            << "ayato" << F{{"bonusHydroDMGpercent", 46.6}} << "Damage Bonus" << "DMG+6.8%" << 0;
        // The constellation puts another 40 points into the sum, so the 0.1 is taken of 1.866
        // instead of 1.466.
        QTest::newRow("ayato damage bonus: first constellation")
            << "ayato" << F{{"bonusHydroDMGpercent", 46.6}, {"ayatoc1On", true}} << "Damage Bonus" << "DMG+5.4%" << 0;
    }
    void xiaoYaeAyato() { CHECK_CARD_ROW(); }

    void xianglingTartaglia_data()
    {
        cardRowColumns();
        // Base ATK 800 makes the rolls 80 and 46.4 of 2000.
        QTest::newRow("xiangling ATK") << "xiangling" << F{{"basicatk", 800}} << "ATK" << "DMG+4.0%|DMG+2.3%" << 0;
        // The Catch's burst crit rate never enters.
        QTest::newRow("xiangling crit: no burst crit rate")
            << "xiangling" << F{{"burstCR", 30.0}} << "Crit Rate" << "DMG+6.7%|DMG+2.6%" << 0;
        QTest::newRow("xiangling crit: the raised rate counts as 100")
            << "xiangling" << F{{"allCR", 95.0}} << "Crit Rate" << "DMG+2.6%|DMG+2.0%" << 0;
        // The card takes the 15 back out of the stored Pyro bonus: 1 + 0.616 - 0.15 = 1.466. With
        // the flag off, as in the next case, the full 0.616 counts and 0.1 of 1.616 is 6.2%.
        QTest::newRow("xiangling damage bonus: sixth constellation's 15 taken out")
            << "xiangling" << F{{"bonusPyroDMGpercent", 61.6}, {"xianglingc6On", true}} << "Damage Bonus"
            << "DMG+6.8%" << 0;
        QTest::newRow("xiangling damage bonus: without it")
            << "xiangling" << F{{"bonusPyroDMGpercent", 61.6}} << "Damage Bonus" << "DMG+6.2%" << 0;
        // Mastery does not start at 0 here, so two raised factors are compared: 1.3475 / 1.1853 is
        // +13.7%, less than the 18.5% of a start at 0.
        QTest::newRow("xiangling EM") << "xiangling" << F{{"allEM", 100}} << "EM" << "DMG+13.7%|DMG+3.3%" << 0;
        QTest::newRow("xiangling ER: no Emblem")
            << "xiangling" << F{{"allER", 285.0}} << "Energy Recharge" << "DMG+0.0%|DMG+0.0%" << 0;
        const F emblem{{"bonusPyroDMGpercent", 46.6}, {"tsuba4pc", true}};
        const auto at = [&](double er) {
            F f = emblem;
            f.insert("allER", er);
            return f;
        };
        // Ten points of ER are 2.5 points of burst bonus, and 2.5 of 146.6 is 1.7%; 6.5 points
        // give 1.625, or 1.1%. The raised 295 / 4 = 73.75 stays under 75.
        QTest::newRow("xiangling ER: Emblem under its cap")
            << "xiangling" << at(285) << "Energy Recharge" << "DMG+1.7%|DMG+1.1%" << 0;
        // 300 / 4 is exactly 75 and no longer counts, so the left half is 0, while 296.5 / 4 =
        // 74.1 keeps the right one. Unlike raiden's row, this one has no passive part to fall back
        // on.
        QTest::newRow("xiangling ER: the raised value reaches 75 on the left")
            << "xiangling" << at(290) << "Energy Recharge" << "DMG+0.0%|DMG+1.1%" << 0;
        QTest::newRow("xiangling ER: past the cap")
            << "xiangling" << at(300) << "Energy Recharge" << "DMG+0.0%|DMG+0.0%" << 0;

        QTest::newRow("tartaglia burst ATK") << "tartaglia" << F{{"basicatk", 800}} << "ATK" << "DMG+4.0%|DMG+2.3%" << 0;
        QTest::newRow("tartaglia burst EM") << "tartaglia" << F{} << "EM" << "DMG+18.5%|DMG+4.5%" << 0;
        // The burst card leaves the normal attack bonus out and takes the 0.1 of 1. The melee
        // card, index 1, counts it and takes the 0.1 of 1.5.
        QTest::newRow("tartaglia burst damage bonus: burst kind")
            << "tartaglia" << F{{"bonusNormalATKDMGpercent", 50.0}} << "Damage Bonus" << "DMG+10.0%" << 0;
        QTest::newRow("tartaglia melee damage bonus: normal kind")
            << "tartaglia" << F{{"bonusNormalATKDMGpercent", 50.0}} << "Damage Bonus" << "DMG+6.7%" << 1;
        QTest::newRow("tartaglia melee has no EM row") << "tartaglia" << F{} << "EM" << "" << 1;
        const F melee{{"basicatk", 800}, {"ragingtidehit1dmgpercent", 100.0}};
        const auto meleeWith = [&](F more) {
            for (auto it = melee.cbegin(); it != melee.cend(); ++it)
                more.insert(it.key(), it.value());
            return more;
        };
        QTest::newRow("tartaglia melee ATK: no addend") << "tartaglia" << melee << "ATK" << "DMG+4.0%|DMG+2.3%" << 1;
        QTest::newRow("tartaglia melee ATK: Echoes")
            << "tartaglia" << meleeWith({{"echo4pc", true}}) << "ATK" << "DMG+3.0%|DMG+1.7%" << 1;
        // Yun Jin: 2000 x (51.46 + 7.5) / 100.
        QTest::newRow("tartaglia melee ATK: Yun Jin")
            << "tartaglia" << meleeWith({{"yunjinqOn", true}}) << "ATK" << "DMG+2.5%|DMG+1.5%" << 1;
        // Both addends stand in the total under the same roll, so each lowers the gain further: 80
        // of 2000 is 4.0%, with Yun Jin 80 of 3179.2 is 2.5%, and with both it is 2.1%.
        QTest::newRow("tartaglia melee ATK: both")
            << "tartaglia" << meleeWith({{"echo4pc", true}, {"yunjinqOn", true}}) << "ATK" << "DMG+2.1%|DMG+1.2%"
            << 1;
        // The NaN addend must show in both halves; leaving Yun Jin out of the total would give a
        // believable but wrong gain.
        QTest::newRow("tartaglia melee ATK: party count off Yun Jin's table")
            << "tartaglia" << meleeWith({{"yunjinqOn", true}, {"yunjinpartynum", 5}}) << "ATK"
            << "DMG+NaN%|DMG+NaN%" << 1;
    }
    void xianglingTartaglia() { CHECK_CARD_ROW(); }

    void xingqiuYelanKokomi_data()
    {
        cardRowColumns();
        QTest::newRow("xingqiu ATK") << "xingqiu" << F{{"basicatk", 800}} << "ATK" << "DMG+4.0%|DMG+2.3%" << 0;
        QTest::newRow("xingqiu ER: no Emblem")
            << "xingqiu" << F{{"allER", 200.0}} << "Energy Recharge" << "DMG+0.0%|DMG+0.0%" << 0;
        // The Emblem's 72.5 at 290 ER is stored in the burst bonus here, so the sum is 2.191 and
        // the right roll's 1.625 points are worth 0.7%, less than xiangling's 1.1%.
        const F emblem{{"bonusHydroDMGpercent", 46.6}, {"bonusBurstDMGpercent", 72.5}, {"tsuba4pc", true}};
        const auto at = [&](double er) {
            F f = emblem;
            f.insert("allER", er);
            return f;
        };
        QTest::newRow("xingqiu ER: only the max roll fits under the cap")
            << "xingqiu" << at(290) << "Energy Recharge" << "DMG+0.0%|DMG+0.7%" << 0;
        QTest::newRow("xingqiu ER: neither fits") << "xingqiu" << at(294) << "Energy Recharge" << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("xingqiu RES debuff") << "xingqiu" << F{} << "RES debuff" << "DMG+11.1%" << 0;
        // Her card measures HP directly: 1445 of 40000 is 3.6%, and the 5.8% roll's 838.1 is 2.1%.
        QTest::newRow("yelan HP")
            << "yelan" << F{{"lvlhp", 14450}, {"allHP", 40000.0}} << "HP" << "DMG+3.6%|DMG+2.1%" << 0;
        QTest::newRow("yelan ER: only the max roll fits under the cap")
            << "yelan" << at(290) << "Energy Recharge" << "DMG+0.0%|DMG+0.7%" << 0;
        QTest::newRow("yelan has no ATK row") << "yelan" << F{} << "ATK" << "" << 0;

        // Of 40000 HP her burst counts 10% plus 0.15 x 35%, which is 15.25% or 6100, and Moonglow
        // counts 1%, or 400. ATK adds 1000 x 1.094.
        const F kokomi{{"allatk", 1000.0}, {"basicatk", 800}, {"hit1dmgpercent", 109.4}, {"allHP", 40000.0},
                       {"lvlhp", 13000}, {"nereidsascensionOn", true}, {"nereidsascensionnatkbonusdmgpercent", 10.0},
                       {"bonushealing", 35.0}, {"weapon", "moonglow"}};
        // H = 1094 + 6100 + 400 = 7594.
        QTest::newRow("kokomi ATK") << "kokomi" << kokomi << "ATK" << "DMG+1.2%|DMG+0.7%" << 0;
        // The roll raises both HP parts: 1300 x (0.1525 + 0.01) = 211.25 of 7594 is 2.8%.
        QTest::newRow("kokomi HP") << "kokomi" << kokomi << "HP" << "DMG+2.8%|DMG+1.6%" << 0;
        // Ten more points of healing bonus add 0.15 x 10% of 40000 HP, which is 600 of 7594.
        QTest::newRow("kokomi healing bonus") << "kokomi" << kokomi << "Healing Bonus" << "DMG+7.9%" << 0;
        QTest::newRow("kokomi HP: no burst, no Moonglow")
            << "kokomi" << F{{"hit1dmgpercent", 109.4}} << "HP" << "DMG+0.0%|DMG+0.0%" << 0;
        QTest::newRow("kokomi healing bonus: no burst")
            << "kokomi" << F{{"hit1dmgpercent", 109.4}} << "Healing Bonus" << "DMG+0.0%" << 0;
        QTest::newRow("kokomi damage bonus") << "kokomi" << F{} << "Damage Bonus" << "DMG+10.0%" << 0;
        QTest::newRow("kokomi damage bonus: burst bonus does not count")
            << "kokomi" << F{{"bonusBurstDMGpercent", 50.0}} << "Damage Bonus" << "DMG+10.0%" << 0;
        // The card measures a normal attack, so these 30 points join the sum and 0.1 of 1.3 is
        // 7.7%.
        QTest::newRow("kokomi damage bonus: normal attack bonus counts")
            << "kokomi" << F{{"bonusNormalATKDMGpercent", 30.0}} << "Damage Bonus" << "DMG+7.7%" << 0;
        QTest::newRow("kokomi RES debuff") << "kokomi" << F{} << "RES debuff" << "DMG+11.1%" << 0;
        QTest::newRow("kokomi has no crit rows") << "kokomi" << kokomi << "Crit Rate" << "" << 0;
        // Level 0 lies below the table, while the level cases above use 16 to go past its end;
        // both must give NaN.
        QTest::newRow("kokomi ATK: Yun Jin level off her table")
            << "kokomi" << [&] { F f = kokomi; f.insert("yunjinqOn", true); f.insert("yunjinqlv", 0); return f; }()
            << "ATK" << "DMG+NaN%|DMG+NaN%" << 0;
    }
    void xingqiuYelanKokomi() { CHECK_CARD_ROW(); }
};

LUMIVANE_TEST(CardRowsTest)
#include "cardrows_test.moc"
