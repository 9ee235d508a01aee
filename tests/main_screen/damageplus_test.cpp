/*
 * Builds character states from small maps of settings and checks the damage-bonus panel made from
 * them. The central test compares two results from the same state, the sources and totals of
 * damageBonusSections and the legends and bars of damageplusPanel, so that the display can't drift
 * from the calculation. The other tests look at the panel alone: its header lines, which sources a
 * section lists, how amounts are written and how labels are translated. Each test goes through
 * built(), which applies the settings and finishes the build pass before a panel is asked for.
 */
#include "characterfixture.h"
#include "statsectionfixture.h"
#include "core/data/roster.h"
#include "core/i18n/localization.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/panels/damageplus.h"
#include "main_screen/stats/buildpass.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {


// Every switch a damage-bonus source is shown under.
const QStringList kBonusSwitches{
    "amospassive1On", "amospassive2On", "thunderingpulsepassive2On", "rustpassiveOn", "reminiscenceofshime4pc",
    "amatsumikunitsumiOn", "gladiator4pc", "theblackswordpassiveOn", "shenheeholdOn", "yunjinc2On",
    "baneofallevilOn", "bolide4pc", "heartofdepth4pc", "hamayumifullenergyOn", "suiyuuOn", "freedomswornbuffOn",
    "troupe4pc", "ayakac6On", "mistsplitterpassive1On", "mistsplitterpassive2On", "kazuhatOn", "pale2pc",
    "pale4pc", "eulac1On", "blood2pc", "aprocessionofbonfiresOn", "witch2pc", "witch4pc", "lowhpOn",
    "xianglingc6On", "heartofdepth2pc", "bladesamidstraindropsOn", "kokomic6On", "blizzard2pc",
    "harmonybetweenheavenandearthOn", "kantensenmyoublessingOn", "shenheqOn", "thunderbird2pc", "yaec4On",
    "viridescent2pc", "husk4pc", "goroue3On", "archaic2pc", "deepwood2pc", "tighnaric2On", "shenheepressOn",
    "royal2pc", "tsuba4pc", "raideneOn", "monaqOn", "thundersoother4pc", "primordialjadewingedspearpassive2On",
    "dragonsbanepassiveOn", "manualDMGpercentOn", "geo2On", "adaptwitheaseOn"};

// A built state for the character: default weapon choice left to the
// fixture, the settings applied, then the whole build pass.
MyHomePageState built(const QString &character, const QVariantMap &settings, bool withDefaultsOff = true)
{
    // The callback gets the state by reference and changes it in place. Passing false leaves the
    // fixture's own defaults as they are, which the "default state" row uses.
    return builtState(character, settings, [withDefaultsOff](MyHomePageState &s) {
        if (withDefaultsOff)
            defaultsOff(s);
    });
}

// Gives the settings for a crowded state in which many sources apply at once. No weapon is chosen
// here, so the caller has to name one in extra.
QVariantMap everyBonusOn(QVariantMap extra)
{
    QVariantMap m;
    for (const QString &flag : kBonusSwitches)
        m.insert(flag, true);
    // The switches alone are not enough: stacks, refinements and the providers' own stats decide
    // how much a source gives. Inserting a map adds its entries and replaces those with the same
    // key.
    m.insert({{"amosstack", 3}, {"thunderingpulsestack", 2}, {"haranstack", 2}, {"mistsplitterstack", 2},
              {"witch4pcstack", 2}, {"pale4pcstack", 2}, {"husk4pcstack", 3}, {"tricksofthetroublemakerstack", 7},
              {"kagurastack", 2}, {"lostprayerstack", 3}, {"serpentstack", 4}, {"manualDMGpercent", 12},
              {"freedomswornref", 4}, {"weaponref", 3}, {"kazuhaem", 935}, {"raidenelv", 9}, {"monaqlv", 8},
              {"manualEMOn", true}, {"manualEM", 640}});
    // Runs last so that the caller's values win. The tartaglia row depends on it: tsuba4pc is set
    // to true by the loop over the switches and then put back to false here.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

} // namespace

// Qt Test calls the private slots. They share no members, so each test builds its own state and
// can run alone.
class DamageplusTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever the set-up, each section's sources add up to the total the
    // stat pass wrote, and the bars draw exactly the non-negative sources.
    void partsAddUpToTotals_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("defaultsOff");

        // The one row that keeps the fixture's defaults; all the others start with them switched
        // off.
        QTest::newRow("default state") << "ganyu" << QVariantMap{{"weapon", "amos"}} << false;
        QTest::newRow("mistsplitter, ayaka") << "ayaka"
                                             << QVariantMap{{"weapon", "mistsplitterreforged"},
                                                            {"mistsplitterpassive1On", true},
                                                            {"mistsplitterpassive2On", true},
                                                            {"mistsplitterstack", 3}}
                                             << true;
        // At three stacks the weapon counts in two sections, skill and the general bonus, so both
        // totals have to include it.
        QTest::newRow("kagura at three stacks, yae")
            << "yae" << QVariantMap{{"weapon", "kagura"}, {"kagurastack", 3}, {"weaponref", 2}} << true;
        QTest::newRow("anemo buffer and pyro resonance")
            << "hutao"
            << QVariantMap{{"weapon", "homa"}, {"kazuhatOn", true}, {"kazuhaem", 1000}, {"vsetOn", true},
                           {"viridescent2pc", true}, {"pyro2On", true}, {"witch2pc", true}, {"witch4pc", true},
                           {"witch4pcstack", 3}, {"lowhpOn", true}}
            << true;
        // At refinement 5 rust gives 10 x 5 + 30 = 80 to normal attacks and takes 10 from charged
        // ones. The negative part belongs in the sum but has no bar.
        QTest::newRow("negative source: rust")
            << "yoimiya" << QVariantMap{{"weapon", "rust"}, {"rustpassiveOn", true}, {"weaponref", 5}} << true;
        // From here on the rows combine all the switches with different characters and weapons,
        // since many sources depend on who holds what.
        QTest::newRow("everything on, xiao, haran")
            << "xiao" << everyBonusOn({{"weapon", "haran"}}) << true;
        QTest::newRow("everything on, raiden, the catch")
            << "raiden" << everyBonusOn({{"weapon", "catch"}}) << true;
        // The artifact4mainstatcat number picks the goblet's main stat and so decides which
        // section gets the goblet's bonus. The rows below vary it.
        QTest::newRow("everything on, bennett-less kokomi, aqua")
            << "kokomi" << everyBonusOn({{"weapon", "aqua"}, {"artifact4mainstatcat", 7}}) << true;
        QTest::newRow("everything on, tighnari, polar star")
            << "tighnari" << everyBonusOn({{"weapon", "polarstar"}, {"artifact4mainstatcat", 12}}) << true;
        QTest::newRow("everything on, yelan, hamayumi")
            << "yelan" << everyBonusOn({{"weapon", "hamayumi"}}) << true;
        QTest::newRow("everything on, eula, physical goblet")
            << "eula" << everyBonusOn({{"weapon", "whitetassel"}, {"artifact4mainstatcat", 5}}) << true;
        QTest::newRow("everything on, yoimiya, thundering pulse")
            << "yoimiya" << everyBonusOn({{"weapon", "thunderingpulse"}, {"artifact4mainstatcat", 6}}) << true;
        QTest::newRow("everything on, zhongli, widsith dmg song")
            << "zhongli" << everyBonusOn({{"weapon", "widsith"}, {"widsithbuff", 2}}) << true;
        QTest::newRow("everything on, ayato, stringless")
            << "ayato" << everyBonusOn({{"weapon", "thestringless"}}) << true;
        QTest::newRow("everything on, xingqiu, sea-lord")
            << "xingqiu" << everyBonusOn({{"weapon", "sealord"}}) << true;
        QTest::newRow("everything on, xiangling, lost prayer")
            << "xiangling" << everyBonusOn({{"weapon", "lostprayer"}}) << true;
        QTest::newRow("everything on, ganyu, skyward atlas")
            << "ganyu" << everyBonusOn({{"weapon", "skywardatlas"}}) << true;
        QTest::newRow("everything on, itto, serpent")
            << "itto" << everyBonusOn({{"weapon", "serpent"}, {"artifact4mainstatcat", 11}}) << true;
        QTest::newRow("everything on, custom character, skyward pride")
            << "diy" << everyBonusOn({{"weapon", "skywardpride"}}) << true;
        // The override in extra turns one set off again, so this row also covers the full state
        // without tsuba4pc.
        QTest::newRow("everything on, tartaglia, hunter")
            << "tartaglia" << everyBonusOn({{"weapon", "hunter"}, {"tsuba4pc", false}}) << true;
    }
    void partsAddUpToTotals()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        // This local variable hides the function defaultsOff inside the test. The function itself
        // is called from built().
        QFETCH(bool, defaultsOff);
        // Both views below are made from this one state, which makes their sections comparable one
        // by one.
        const MyHomePageState s = built(character, settings, defaultsOff);
        const std::vector<BonusSection> sections = damageBonusSections(s, Translations::identity());
        const StatPanel panel = damageplusPanel(s, Translations::identity());
        // Both counts are checked before the loop, so the same index is valid in the two lists.
        QCOMPARE(sections.size(), std::size_t(14));
        QCOMPARE(panel.sections.size(), std::size_t(14));

        for (std::size_t i = 0; i < sections.size(); ++i) {
            const BonusSection &sec = sections[i];
            // The parts are added up afresh here, independent of the total that the stat pass
            // stored.
            double sum = 0;
            for (const BonusPart &p : sec.parts)
                sum += p.amount;
            // Compared with a tolerance because floating-point sums depend on the order of adding.
            // QFAIL is used so that the message can name the section and show both numbers.
            if (!qFuzzyRel(sum, sec.total))
                QFAIL(qPrintable(QStringLiteral("%1: parts %2, total %3").arg(sec.key).arg(sum).arg(sec.total)));

            const StatSection &shown = panel.sections[i];
            QCOMPARE(shown.key, sec.key);
            // Such a section hides its rows when its total is 0, even if it has parts, for
            // instance parts with amount 0. The bar row itself still exists but is empty.
            if (sec.rowsOnlyWithTotal && sec.total == 0) {
                QVERIFY(shown.legend.empty());
                QVERIFY(shown.barRows[0].empty());
                continue;
            }
            // The legend lists all the parts, including negative ones, so its size equals the
            // number of parts.
            QCOMPARE(shown.legend.size(), sec.parts.size());
            // Bars need their own index because negative parts are skipped there. With parts of
            // 20, -10 and 5 the legend index runs 0, 1, 2, while the bars for 20 and 5 stand at 0
            // and 1.
            std::size_t bar = 0;
            for (std::size_t k = 0; k < sec.parts.size(); ++k) {
                const BonusPart &p = sec.parts[k];
                QCOMPARE(shown.legend[k].key, p.key);
                QCOMPARE(shown.legend[k].row.colour, p.colour);
                // Less than 0, not less than or equal: a source that gives 0 still has a bar
                // entry, with length 0.
                if (p.amount < 0)
                    continue;
                // Guards the index before it is used, and names the section and source whose bar
                // is missing.
                QVERIFY2(bar < shown.barRows[0].size(), qPrintable(sec.key + ":" + p.key));
                QCOMPARE(shown.barRows[0][bar].key, p.key);
                QCOMPARE(shown.barRows[0][bar].bar.colour, p.colour);
                // A bar is two units long for each percent, so a bonus of 24 is drawn 48 long.
                QCOMPARE_REL(shown.barRows[0][bar].bar.length, 2 * p.amount);
                ++bar;
            }
            // After the last part no bar may be left over, which rules out bars without a matching
            // source.
            QCOMPARE(bar, shown.barRows[0].size());
        }
    }

    // Headers stand only over a total that is not 0, as "key:total%".
    void headers_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("sumLines"); // every non-empty sum line, in panel order

        // Main stat 2 gives no damage bonus, so nothing remains that could raise a total above 0.
        // Other rows use the same goblet to keep their lists short.
        QTest::newRow("no bonus at all: title only")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"artifact4mainstatcat", 2}} << QStringList{};
        // At refinement 1 the normal bonus is 10 x 1 + 30 = 40. The charged total of -10 shows
        // that a header needs a total other than 0, not a positive one.
        QTest::newRow("rust: normal up, charged down")
            << "ganyu" << QVariantMap{{"weapon", "rust"}, {"rustpassiveOn", true}, {"artifact4mainstatcat", 2}}
            << QStringList{"Normal Attack Damage:40.0%", "Charged Attack Damage:-10.0%"};
        QTest::newRow("cryo goblet at 5 stars level 20, one decimal")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"artifact4mainstatcat", 8}}
            << QStringList{"Cryo Damage:46.6%"};
        QTest::newRow("geo resonance: geo-less damage bonus")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"artifact4mainstatcat", 2}, {"geo2On", true}}
            << QStringList{"Damage Bonus:15.0%"};
    }
    void headers()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, sumLines);
        const MyHomePageState s = built(character, settings);
        const StatPanel panel = damageplusPanel(s, Translations::identity());
        QCOMPARE(panel.title, QStringLiteral("Damageplus Panel"));
        // Empty sum lines are dropped, so the comparison also proves that no section beyond the
        // expected ones has a header.
        QStringList shown;
        for (const StatSection &sec : panel.sections)
            if (!sec.sumLine.isEmpty())
                shown << sec.sumLine;
        QCOMPARE(shown, sumLines);
    }

    // With every total at 0, only the sections built whatever their total
    // keep their (empty) rows; nothing is listed anywhere.
    void allTotalsZeroShowsNothing()
    {
        // The same set-up as the first row of headers_data, here checked for legends and bars
        // instead of header lines.
        const MyHomePageState s = built("ganyu", {{"weapon", "bow"}, {"artifact4mainstatcat", 2}});
        const StatPanel panel = damageplusPanel(s, Translations::identity());
        for (const StatSection &sec : panel.sections) {
            QVERIFY2(sec.legend.empty(), qPrintable(sec.key));
            // Exactly one bar row is expected even when there is nothing to draw. The other tests
            // index barRows[0] without a check and depend on this.
            QCOMPARE(sec.barRows.size(), std::size_t(1));
            QVERIFY(sec.barRows[0].empty());
        }
    }

    // Which sources a section lists under conditions that are easy to get wrong.
    void sourcesListed_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("sectionKey");
        QTest::addColumn<QStringList>("keys");

        // The three gladiator rows belong together: the set counts for a sword but not for a bow
        // or a catalyst.
        QTest::newRow("gladiator on a sword")
            << "ayaka" << QVariantMap{{"weapon", "sword"}, {"gladiator4pc", true}} << "normal"
            << QStringList{"Gladiator"};
        // The geo resonance is a general bonus and appears under "dmg", so it must not turn up in
        // this section either.
        QTest::newRow("no gladiator on a bow")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"gladiator4pc", true}, {"geo2On", true}} << "normal"
            << QStringList{};
        // A second source is switched on so that the section has something to list. The missing
        // Gladiator is then a real omission and not just an empty section.
        QTest::newRow("no gladiator on a catalyst")
            << "yae" << QVariantMap{{"weapon", "catalyst"}, {"gladiator4pc", true}, {"shenheeholdOn", true}}
            << "normal" << QStringList{"Shenhe(skill:hold)"};
        // This row and the next set the same switch. Who is being played decides whether it shows
        // as a buff received from raiden or as raiden's own Transcendence.
        QTest::newRow("raiden's skill buffs another character")
            << "xiangling" << QVariantMap{{"weapon", "polearm"}, {"raideneOn", true}} << "burst"
            << QStringList{"Raiden(skill)"};
        QTest::newRow("raiden's own skill is Transcendence")
            << "raiden" << QVariantMap{{"weapon", "polearm"}, {"raideneOn", true}} << "burst"
            << QStringList{"Transcendence"};
        // Having no stacks does not remove this source from the skill section, in contrast to the
        // husk set in the last row, which disappears at 0 stacks.
        QTest::newRow("kagura at 0 stacks still listed for the skill")
            << "yae" << QVariantMap{{"weapon", "kagura"}, {"kagurastack", 0}} << "skill"
            << QStringList{"Kagura's Verity"};
        // The geo resonance is added so that the section has an entry at two stacks. In the next
        // row the weapon appears there with three.
        QTest::newRow("kagura below 3 stacks is no general bonus")
            << "yae" << QVariantMap{{"weapon", "kagura"}, {"kagurastack", 2}, {"geo2On", true}} << "dmg"
            << QStringList{"2 Geo"};
        QTest::newRow("kagura at 3 stacks is")
            << "yae" << QVariantMap{{"weapon", "kagura"}, {"kagurastack", 3}} << "dmg"
            << QStringList{"Kagura's Verity"};
        // The first passive counts for pyro as well, but the second one does not, since ayaka's
        // element is cryo. The next row looks at cryo, where both are listed along with the
        // goblet.
        QTest::newRow("mistsplitter's emblem only on the wielder's element")
            << "ayaka"
            << QVariantMap{{"weapon", "mistsplitterreforged"}, {"mistsplitterpassive1On", true},
                           {"mistsplitterpassive2On", true}}
            << "pyro" << QStringList{"mistsplitteredge1"};
        QTest::newRow("mistsplitter's emblem on cryo")
            << "ayaka"
            << QVariantMap{{"weapon", "mistsplitterreforged"}, {"mistsplitterpassive1On", true},
                           {"mistsplitterpassive2On", true}}
            << "cryo" << QStringList{"a4", "mistsplitteredge1", "mistsplitteredge2"};
        // deepwood2pc gives the dendro section one entry, so the absence of tighnari's buff can be
        // seen next to it.
        QTest::newRow("tighnari's constellation 2 left on buffs nobody else")
            << "xiao" << QVariantMap{{"weapon", "polearm"}, {"tighnaric2On", true}, {"deepwood2pc", true}}
            << "dendro" << QStringList{"Deepwood2"};
        QTest::newRow("husk at 0 stacks is not listed")
            << "itto" << QVariantMap{{"weapon", "claymore"}, {"husk4pc", true}, {"husk4pcstack", 0}} << "geo"
            << QStringList{};
    }
    void sourcesListed()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, sectionKey);
        QFETCH(QStringList, keys);
        const MyHomePageState s = built(character, settings);
        const StatPanel panel = damageplusPanel(s, Translations::identity());
        // The pointer leads into panel, which has to outlive it; a null result means that no
        // section has this key.
        const StatSection *sec = section(panel, sectionKey);
        QVERIFY(sec);
        // The lists are compared in order, so a source in the wrong place fails as well as one
        // missing or added.
        QCOMPARE(legendKeys(*sec), keys);
    }

    // Labels are the translated keys; value texts follow each source's format.
    void valueTexts_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("sectionKey");
        QTest::addColumn<QString>("partKey");
        QTest::addColumn<QString>("text");
        // Says whether the source is expected to have a bar as well as its legend entry.
        QTest::addColumn<bool>("hasBar");

        // The one row expecting no bar: a negative amount is written in the legend, with its sign,
        // but can't be drawn.
        QTest::newRow("rust on charged: -10, no segment")
            << "ganyu" << QVariantMap{{"weapon", "rust"}, {"rustpassiveOn", true}, {"amospassive1On", true}}
            << "charged" << "Rapid Firing" << "-10" << false;
        // 10 x 2 + 30 = 50, written without decimals.
        QTest::newRow("rust on normal: 10r + 30")
            << "ganyu" << QVariantMap{{"weapon", "rust"}, {"rustpassiveOn", true}, {"weaponref", 2}} << "normal"
            << "Rapid Firing" << "50" << true;
        QTest::newRow("thundering pulse, two stacks")
            << "yoimiya"
            << QVariantMap{{"weapon", "thunderingpulse"}, {"thunderingpulsepassive2On", true},
                           {"thunderingpulsestack", 2}}
            << "normal" << "Rule by Thunder2" << "24" << true;
        // Full energy doubles the bonus, here from 16 to 32.
        QTest::newRow("hamayumi doubled at full energy")
            << "yoimiya" << QVariantMap{{"weapon", "hamayumi"}, {"hamayumifullenergyOn", true}} << "normal"
            << "Hamayumi" << "32" << true;
        QTest::newRow("kazuha, one decimal")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"kazuhatOn", true}, {"kazuhaem", 999}} << "cryo"
            << "Kazuha(talent)" << "40.0" << true;
        // In its default form a number keeps the decimals it has, hence 22.5 here, while the pale
        // flame row below prints a plain 50.
        QTest::newRow("witch 2-piece with 4-piece stacks, default form")
            << "hutao" << QVariantMap{{"weapon", "polearm"}, {"witch2pc", true}, {"witch4pc", true},
                                      {"witch4pcstack", 1}}
            << "pyro" << "witch2" << "22.5" << true;
        QTest::newRow("pale flame 2-piece doubled at two stacks")
            << "eula" << QVariantMap{{"weapon", "claymore"}, {"pale2pc", true}, {"pale4pc", true},
                                     {"pale4pcstack", 2}}
            << "physical" << "pale2" << "50" << true;
        QTest::newRow("goblet in default form")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"artifact4mainstatcat", 8}} << "cryo" << "a4" << "46.6"
            << true;
        QTest::newRow("emblem, no decimals")
            << "xiangling" << QVariantMap{{"weapon", "polearm"}, {"tsuba4pc", true}, {"manualERpercentOn", true},
                                          {"manualERpercent", 102}}
            << "burst" << "Emblem of Severed Fate" << "51" << true;
        // Same set-up as the row before, but with enough energy recharge to reach the ceiling of
        // 75.
        QTest::newRow("emblem capped at 75")
            << "xiangling" << QVariantMap{{"weapon", "polearm"}, {"tsuba4pc", true}, {"manualERpercentOn", true},
                                          {"manualERpercent", 250}}
            << "burst" << "Emblem of Severed Fate" << "75" << true;
        // 31 x 0.4 = 12.4.
        QTest::newRow("enlightened one, one decimal")
            << "raiden" << QVariantMap{{"weapon", "polearm"}, {"level", 1}, {"manualERpercentOn", true},
                                       {"manualERpercent", 31}}
            << "electro" << "Enlightened One" << "12.4" << true;
        // The cap is printed as 60.0 while the emblem's is printed as 75: the number of decimals
        // belongs to the source, not to the section.
        QTest::newRow("scholarly blade capped at 60")
            << "tighnari" << QVariantMap{{"weapon", "bow"}, {"manualEMOn", true}, {"manualEM", 1200}} << "burst"
            << "Scholarly Blade" << "60.0" << true;
        // The setting is the whole number 7, so the decimal in the text comes from the format.
        QTest::newRow("manual, one decimal")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"manualDMGpercentOn", true}, {"manualDMGpercent", 7}}
            << "dmg" << "Manual" << "7.0" << true;
        QTest::newRow("widsith dmg song, the stat pass's amount")
            << "yae" << QVariantMap{{"weapon", "widsith"}, {"widsithbuff", 2}} << "dmg" << "The Widsith" << "30"
            << true;
        // At refinement 2 a stack gives 7, so three stacks give 21.
        QTest::newRow("serpent spine stacks")
            << "xiangling" << QVariantMap{{"weapon", "serpent"}, {"serpentstack", 3}, {"weaponref", 2}} << "dmg"
            << "Wavesplitter" << "21" << true;
        // The character holds an ordinary bow here, so the buff has to follow freedomswornref and
        // not the refinement of the weapon in hand.
        QTest::newRow("freedom-sworn by its own refinement")
            << "ganyu" << QVariantMap{{"weapon", "bow"}, {"freedomswornbuffOn", true}, {"freedomswornref", 5}}
            << "plunge" << "Freedom-Sworn" << "32" << true;
    }
    void valueTexts()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, sectionKey);
        QFETCH(QString, partKey);
        QFETCH(QString, text);
        QFETCH(bool, hasBar);
        const MyHomePageState s = built(character, settings);
        const StatPanel panel = damageplusPanel(s, Translations::identity());
        const StatSection *sec = section(panel, sectionKey);
        QVERIFY(sec);
        const LegendPart *part = legendPart(*sec, partKey);
        // Stops before the null pointer is used and lists the keys that are there, which tells a
        // renamed source from a missing one.
        QVERIFY2(part, qPrintable(legendKeys(*sec).join(',')));
        // Identity translations return the key itself, so label and key have to be equal here.
        // Real translations are covered by labelsAreTranslated.
        QCOMPARE(part->row.label, partKey);
        QCOMPARE(part->row.value, text);
        // Looks through the whole bar row and stays true once a match is found. The result is
        // compared with hasBar, so an unexpected bar fails as well as a missing one.
        bool barFound = false;
        for (const BarPart &b : sec->barRows[0])
            barFound = barFound || b.key == partKey;
        QCOMPARE(barFound, hasBar);
    }

    void labelsAreTranslated()
    {
        // Just the two texts under test are given: a section header and a source label.
        const Translations tr({{"Pyro Damage", "火元素伤害"}, {"witch2", "魔女2件套"}}, {});
        const MyHomePageState s = built("hutao", {{"weapon", "polearm"}, {"witch2pc", true}});
        const StatPanel panel = damageplusPanel(s, tr);
        // Sections and sources are still found by their untranslated keys; the translation affects
        // only what is displayed.
        const StatSection *pyro = section(panel, "pyro");
        QVERIFY(pyro);
        // The first six characters are the five of the translated name and the colon, so the
        // percentage behind them plays no part in this check.
        QCOMPARE(pyro->sumLine.left(6), QStringLiteral("火元素伤害:"));
        QCOMPARE(legendPart(*pyro, "witch2")->row.label, QStringLiteral("魔女2件套"));
    }
};

// As in any source file that defines a Q_OBJECT class itself, the moc output is included after the
// class.
LUMIVANE_TEST(DamageplusTest)
#include "damageplus_test.moc"
