/*
 * Checks the basic and crit stat panels against the built state they are drawn from. A helper
 * builds that state from a character and a map of settings, the panel functions turn it into
 * sections, and the tests look up sections and parts by key. Totals are tested by adding up bar
 * lengths, which must reproduce the figure held in the state. Other tests pin labels, value texts,
 * colours, the order of parts and the conditions under which a part or section appears.
 * Translations are the identity, so the expected texts are the untranslated ones.
 */
#include "core/data/roster.h"
#include "core/format/format.h"
#include "core/palette.h"
#include "core/i18n/localization.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/panels/statpanels.h"
#include "main_screen/stats/buildpass.h"
#include "statsectionfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {


// Every switch the basic and crit panels show a part for.
const QStringList kAllSwitches{
    "manualbasicatkOn", "stat1atkOn", "stat1atkpercentOn", "stat2atkpercentOn", "stat3atkpercentOn",
    "stat3atkOn", "stat4atkpercentOn", "stat5atkOn", "pyro2On", "tena4pOn", "nob4pOn", "gladiator2pc", "echo2pc",
    "vermillion2pc", "vermillion4pc", "reminiscenceofshime2pc", "royal4pc", "prototypecrescentpassiveOn",
    "deathmatchpassive1On", "deathmatchpassive2On", "primordialjadewingedspearpassive1On", "dragonslayerOn",
    "bennetqOn", "bennetc1On", "kujoeOn", "manualatkOn", "manualatkpercentOn", "thunderingpulsepassive1On",
    "blackclifflongswordpassiveOn", "jadecutterpassiveOn", "engulfinglightningpassive1On", "lowhpOn",
    "paramitapapilioOn", "brokenpinespassive2On", "pale4pc", "wolfpassive2On", "royaldescentOn",
    "bewareitssuperhotOn", "elegyfortheendbuffOn", "freedomswornbuffOn", "glideddream4pc", "stat1hpOn",
    "stat1hppercentOn", "stat2hpOn", "stat2hppercentOn", "stat3hppercentOn", "stat4hpOn", "tenacity2pc",
    "ayatoc2On", "yelanc4On", "hydro2On", "manualhppercentOn", "stat1defOn", "stat1defpercentOn", "stat2defOn",
    "stat3defpercentOn", "stat5defOn", "husk2pc", "husk4pc", "grimheart2On", "goroue1On", "goroutalentOn",
    "manualdefpercentOn", "stat1ERpercentOn", "stat4ERpercentOn", "tsuba2pc", "engulfinglightningpassive2On",
    "manualERpercentOn", "tenacity4pc", "bolide2pc", "geo2On", "zhonglieOn", "maiden2pc", "oceanhued2pc",
    "maiden4pc", "stat1CRpercentOn", "stat5CRpercentOn", "undividedheartOn", "skywardbladepassive1On",
    "skywardspinepassive1On", "blizzard4pc", "blizzardfrozen", "cryo2On", "manualCRpercentOn", "hutaoc6On",
    "stat2CDpercentOn", "stat5CDpercentOn", "skywardharppassiveOn", "manualCDpercentOn", "stat4atkOn",
    "stat4hppercentOn", "stat4defOn", "stat4defpercentOn", "stat4CRpercentOn", "stat4CDpercentOn"};

// A built state for the character with no option on, a weapon without
// stats of the character's kind, EM on the sands, then the settings.
MyHomePageState built(const QString &character, const QVariantMap &settings = {})
{
    // The weapon and the cleared options form a blank state, and the row's settings come last so
    // that they win. EM on the sands adds nothing to the sections of these two panels, which is
    // why a3main is absent unless a row picks another category.
    return builtState(character, settings, [](MyHomePageState &s) {
        weaponstatcontrol(s, u"bow");
        defaultsOff(s);
        s.artifact3mainstatcat = MainStatCategory::EM;
    });
}

// Builds the settings in three layers: switches on, then amounts and stack counts for them, then
// extra. A later layer replaces an equal key, so extra has the last word: yelanpartynum 4 in extra
// displaces the 3 given here.
QVariantMap allOn(QVariantMap extra)
{
    QVariantMap m;
    for (const QString &flag : kAllSwitches)
        m.insert(flag, true);
    m.insert({{"stat1atk", 311}, {"stat1atkpercent", 5.8}, {"stat2atkpercent", 4.7}, {"stat3atkpercent", 9.9},
              {"stat3atk", 19}, {"stat4atkpercent", 5.3}, {"stat5atk", 33}, {"stat1hp", 209},
              {"stat1hppercent", 4.1}, {"stat2hp", 538}, {"stat2hppercent", 9.3}, {"stat3hppercent", 5.8},
              {"stat4hp", 299}, {"stat1def", 23}, {"stat1defpercent", 7.3}, {"stat2def", 44},
              {"stat3defpercent", 6.6}, {"stat5def", 19}, {"stat1ERpercent", 6.5}, {"stat4ERpercent", 11.0},
              {"stat1CRpercent", 3.9}, {"stat5CRpercent", 7.4}, {"stat2CDpercent", 14.8}, {"stat5CDpercent", 7.8},
              {"manualbasicatk", 100}, {"manualatk", 55}, {"manualatkpercent", 12}, {"manualhppercent", 8},
              {"manualdefpercent", 15}, {"manualERpercent", 20}, {"manualCRpercent", 9}, {"manualCDpercent", 30},
              {"blackclifflongswordstack", 3}, {"whiteblindstack", 2}, {"memoryofduststack", 3},
              {"vortexstack", 4}, {"polarstarstack", 2}, {"husk4pcstack", 3}, {"grimheartstack", 2},
              {"pale4pcstack", 1}, {"vermillion4pcstack", 2}, {"glideddream4pccount", 2},
              {"primordialjadewingedspearstack", 5}, {"resonantwavesstack", 4}, {"freedomswornref", 3},
              {"yelanc4stack", 2}, {"yelanpartynum", 3}, {"weaponref", 2}, {"stat4atk", 27},
              {"stat4hppercent", 6.4}, {"stat4def", 37}, {"stat4defpercent", 8.7}, {"stat4CRpercent", 3.1},
              {"stat4CDpercent", 12.4}});
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// Finds the panel that holds a section, trying the basic one first; the two share no section key.
// A key found in neither still returns the crit panel, so the caller must check the result of
// section for null. The panel comes back by value and has to outlive pointers taken from it.
StatPanel panelOf(const MyHomePageState &s, const QString &sectionKey)
{
    const StatPanel basic = basicPanel(s, Translations::identity());
    return section(basic, sectionKey) ? basic : critPanel(s, Translations::identity());
}

} // namespace

class StatPanelsTest : public QObject {
    Q_OBJECT
private slots:
    // With no option on, ATK shows the character, the weapon, the plume and the
    // pieces' switched-on sub-stats, and its segments add up to allatk.
    void atkWithNothingOn_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("ganyu") << "ganyu" << QVariantMap{} << QStringList{"level", "weapon", "a2main"};
        // A doubled scale changes lengths and not the parts listed, so the keys equal those of the
        // row before.
        QTest::newRow("raiden, double scale")
            << "raiden" << QVariantMap{{"statbarscale", 20}} << QStringList{"level", "weapon", "a2main"};
        // The plume's main stat keeps its place between the sub-stats of pieces 1 and 4: parts run
        // by piece, whichever kind they are.
        QTest::newRow("sub-stats on")
            << "hutao"
            << QVariantMap{{"stat1atkOn", true}, {"stat1atk", 311}, {"stat4atkpercentOn", true},
                           {"stat4atkpercent", 5.8}, {"stat5atkOn", true}, {"stat5atk", 19}}
            << QStringList{"level", "weapon", "a1flat", "a2main", "a4percent", "a5flat"};
        // Category 2 turns the sands from EM to ATK%, which brings in the a3main part that the
        // other rows lack.
        QTest::newRow("ATK% sands") << "eula" << QVariantMap{{"artifact3mainstatcat", 2}}
                                    << QStringList{"level", "weapon", "a2main", "a3main"};
    }
    void atkWithNothingOn()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, keys);
        const MyHomePageState s = built(character, settings);
        const StatPanel atkPanel = basicPanel(s, Translations::identity());
        const StatSection *atk = section(atkPanel, "atk");
        QVERIFY(atk);
        QCOMPARE(legendKeys(*atk), keys);
        // A second bar row holds a negative part, as with Kokomi's crit rate, and ATK has none
        // here.
        QCOMPARE(atk->barRows.size(), std::size_t(1));
        QCOMPARE(barKeys(atk->barRows[0]), keys);
        // One pixel stands for 7 ATK at statbarscale 10: 700 ATK gives 100 px, and 200 px at scale
        // 20.
        QCOMPARE_REL(barSum(*atk), s.allatk / 7 * s.statbarscale / 10);
    }

    // Whatever is switched on, every section's segments add up to its total.
    void barsAddUpToTotals_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");

        // The switches in kAllSwitches are on together, also those that belong to other characters
        // and weapons, so the sums are tested with as many parts as the build lets through. Rows
        // differ in character and weapon to reach the parts that hang on them.
        QTest::newRow("hutao, homa") << "hutao" << allOn({{"weapon", "homa"}});
        QTest::newRow("raiden, engulfing") << "raiden" << allOn({{"weapon", "engulfinglightning"}});
        QTest::newRow("itto, whiteblind") << "itto" << allOn({{"weapon", "whiteblind"}});
        QTest::newRow("zhongli, vortex") << "zhongli" << allOn({{"weapon", "vortex"}});
        QTest::newRow("tartaglia, polar star") << "tartaglia" << allOn({{"weapon", "polarstar"}});
        QTest::newRow("eula, wolf") << "eula" << allOn({{"weapon", "wolf"}});
        QTest::newRow("eula, broken pines") << "eula" << allOn({{"weapon", "brokenpines"}});
        QTest::newRow("xiangling, the catch") << "xiangling" << allOn({{"weapon", "catch"}});
        QTest::newRow("yelan, aqua") << "yelan" << allOn({{"weapon", "aqua"}});
        QTest::newRow("yelan, four elements") << "yelan" << allOn({{"weapon", "aqua"}, {"yelanpartynum", 4}});
        QTest::newRow("ayato, unforged") << "ayato" << allOn({{"weapon", "unforged"}, {"namisenstack", 3}});
        QTest::newRow("kokomi, moonglow, healing circlet")
            << "kokomi" << allOn({{"weapon", "moonglow"}, {"artifact5mainstatcat", 7}});
        QTest::newRow("ganyu, widsith") << "ganyu" << allOn({{"weapon", "widsith"}, {"widsithbuff", 1}});
        // Scale 14 is not a multiple of 10, which tests the fraction in flat, and that the
        // percentage sections, fixed at 2 px per point, ignore the scale.
        QTest::newRow("xiao, redhorn") << "xiao" << allOn({{"weapon", "redhorn"}, {"statbarscale", 14}});
    }
    void barsAddUpToTotals()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        const MyHomePageState s = built(character, settings);
        const StatPanel basic = basicPanel(s, Translations::identity());
        const StatPanel crit = critPanel(s, Translations::identity());
        // Dividing by 10.0 keeps 14 at 1.4; a whole-number division would turn it into 1.
        const double flat = s.statbarscale / 10.0;

        QCOMPARE_REL(barSum(*section(basic, "atk")), s.allatk / 7 * flat);
        // HP numbers are far larger, hence 75 points per pixel: 15000 HP is 200 px at scale 10.
        QCOMPARE_REL(barSum(*section(basic, "hp")), s.allHP / 75 * flat);
        QCOMPARE_REL(barSum(*section(basic, "def")), s.alldef / 7 * flat);
        QCOMPARE_REL(barSum(*section(basic, "er")), s.allER * 2);
        // Shield and healing are hidden at 0, so these two lookups rely on allOn switching on
        // geo2On and maiden2pc, each enough to make its section appear.
        QCOMPARE_REL(barSum(*section(basic, "shield")), s.bonusshieldstrength * 2);
        QCOMPARE_REL(barSum(*section(basic, "healing")), (s.bonushealing + s.incomingbonushealing) * 2);
        // Kokomi's -100 has no segment in the first row.
        QCOMPARE_REL(barSum(*section(crit, "cr")), (s.allCR + (character == u"kokomi" ? 100 : 0)) * 2);
        QCOMPARE_REL(barSum(*section(crit, "cd")), s.allCD * 2);
        // This section is hidden at 0, and there would be nothing to dereference.
        if (s.burstCR > 0)
            QCOMPARE_REL(barSum(*section(crit, "burstcr")), s.burstCR * 2);

        // Every legend entry has its bar, and the other way round, apart from
        // the parts whose legend and bar are shown under different conditions.
        for (const StatPanel *panel : {&basic, &crit}) {
            for (const StatSection &sec : panel->sections) {
                QStringList legend = legendKeys(sec);
                QStringList bars = barKeys(sec.barRows[0]);
                // Kokomi's part is drawn in the second bar row, and bars reads the first. For the
                // other characters the removal does nothing.
                if (sec.key == u"cr")
                    legend.removeAll("kokomi"); // legend only
                // Sorted because legend and bars may differ in order, as irregularRows shows for
                // hutaoc6 and manual; the check here is about which keys occur.
                legend.sort();
                bars.sort();
                QVERIFY2(bars == legend, qPrintable(sec.key + ": " + bars.join(',') + " / " + legend.join(',')));
            }
        }
    }

    // Labels and value texts of single parts.
    void partTexts_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("sectionKey");
        QTest::addColumn<QString>("partKey");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value"); // empty: only the label is checked

        // freedomswornref is 5 with the freedom-sworn buff left off, so the label must stay at
        // elegy's own 20 and not rise to 40.
        const QVariantMap elegy{{"elegyfortheendbuffOn", true}, {"elegyfortheendref", 1}, {"freedomswornref", 5}};
        // The value, a flat ATK amount that depends on base ATK, is left unchecked; the percentage
        // in the label is the point.
        QTest::newRow("elegy alone prints a whole percentage")
            << "ganyu" << elegy << "atk" << "millennial" << "Elegy for the End%(20)" << "";
        QTest::newRow("freedom-sworn alone")
            << "ganyu" << QVariantMap{{"freedomswornbuffOn", true}, {"freedomswornref", 3}} << "atk" << "millennial"
            << "Freedom-Sworn%(30)" << "";
        // The effect counts once: refinement 5 gives 40, where adding the two would give 20 + 40 =
        // 60.
        QTest::newRow("both: the larger refinement, once")
            << "ganyu" << QVariantMap{{"elegyfortheendbuffOn", true}, {"freedomswornbuffOn", true},
                                      {"elegyfortheendref", 1}, {"freedomswornref", 5}}
            << "atk" << "millennial" << "Millennial Movement%(40)" << "";
        QTest::newRow("blackcliff, 2 stacks")
            << "ganyu" << QVariantMap{{"blackclifflongswordpassiveOn", true}, {"blackclifflongswordstack", 2}}
            << "atk" << "blackcliff" << "Press the Advantage%(24.0)" << "";
        QTest::newRow("refinement percentage, one decimal")
            << "ganyu" << QVariantMap{{"prototypecrescentpassiveOn", true}} << "atk" << "crescent"
            << "Unreturning%(36.0)" << "";
        QTest::newRow("vermillion stacks, whole")
            << "ganyu" << QVariantMap{{"vermillion4pc", true}, {"vermillion4pcstack", 4}} << "atk" << "vermillion4"
            << "Vermillion4%(48)" << "";
        // A sub-stat entered as 311 prints 311.0, whereas the plume's 311 further down prints as
        // it is stored.
        QTest::newRow("flat sub-stat keeps a decimal")
            << "ganyu" << QVariantMap{{"stat1atkOn", true}, {"stat1atk", 311}} << "atk" << "a1flat" << "a1"
            << "311.0";
        // The amount goes into the label for ATK% but into the value for manual ER, where it reads
        // 20.0.
        QTest::newRow("manual ATK%")
            << "ganyu" << QVariantMap{{"manualatkpercentOn", true}, {"manualatkpercent", 20}} << "atk"
            << "manualpercent" << "Manual:ATK%(20)" << "";
        QTest::newRow("stored weapon percentage")
            << "ganyu" << QVariantMap{{"weapon", "amos"}, {"weaponlv", 90}} << "atk" << "weaponpercent" << "weapon%(49.6)" << "";
        QTest::newRow("plume main stat as stored")
            << "ganyu" << QVariantMap{} << "atk" << "a2main" << "a2" << "311";
        QTest::newRow("base ER as stored") << "ganyu" << QVariantMap{} << "er" << "base" << "baseER%" << "100.0";
        QTest::newRow("timeless dream, whole")
            << "raiden" << QVariantMap{{"engulfinglightningpassive2On", true}, {"weaponref", 3}} << "er"
            << "engulfing" << "Timeless Dream" << "40";
        QTest::newRow("manual ER, one decimal")
            << "ganyu" << QVariantMap{{"manualERpercentOn", true}, {"manualERpercent", 20}} << "er" << "manual"
            << "Manual" << "20.0";
        // Both healing 2-piece sets are worth 15, so key and label alone show that a part hangs on
        // the right flag.
        QTest::newRow("maiden 2-piece under its flag")
            << "ganyu" << QVariantMap{{"maiden2pc", true}} << "healing" << "maiden2" << "Maiden2" << "15";
        QTest::newRow("ocean-hued 2-piece under its flag")
            << "ganyu" << QVariantMap{{"oceanhued2pc", true}} << "healing" << "ocean2" << "Ocean2" << "15";
        // Whole-number arithmetic would cut 12.5 down to 12.
        QTest::newRow("moonglow at an even refinement keeps its half")
            << "kokomi" << QVariantMap{{"weapon", "moonglow"}, {"weaponref", 2}} << "healing" << "moonglow"
            << "moonglow" << "12.5";
        QTest::newRow("the catch at refinement 1")
            << "xiangling" << QVariantMap{{"weapon", "catch"}} << "burstcr" << "catch" << "The Catch" << "6.0";
        // Refinement 2 adds 1.5 to the 6.0 of refinement 1, so the decimal has to survive.
        QTest::newRow("the catch at refinement 2")
            << "xiangling" << QVariantMap{{"weapon", "catch"}, {"weaponref", 2}} << "burstcr" << "catch"
            << "The Catch" << "7.5";
        QTest::newRow("skyward spine, whole")
            << "xiao" << QVariantMap{{"skywardspinepassive1On", true}, {"weaponref", 5}} << "cr" << "skywardspine"
            << "Black Wing" << "16";
        QTest::newRow("resonant waves")
            << "zhongli" << QVariantMap{{"zhonglieOn", true}, {"resonantwavesstack", 3}} << "shield" << "zhongli"
            << "Resonant Waves" << "15";
        // No setting is needed: the penalty comes with the character and is a legend entry like
        // the others.
        QTest::newRow("kokomi's minus 100") << "kokomi" << QVariantMap{} << "cr" << "kokomi" << "kokomi" << "-100";
        // Each piece's crit sub-stat under its own key, the goblet's too.
        const QVariantMap crits{{"stat1CRpercentOn", true}, {"stat1CRpercent", 3.5}, {"stat4CRpercentOn", true},
                                {"stat4CRpercent", 3.1}, {"stat3CDpercentOn", true}, {"stat3CDpercent", 7.8},
                                {"stat4CDpercentOn", true}, {"stat4CDpercent", 12.4}};
        // The four amounts all differ, so a part that reads another piece's field, or crit damage
        // for crit rate, shows up as a wrong value.
        QTest::newRow("flower's crit rate") << "ganyu" << crits << "cr" << "a1sub" << "a1" << "3.5";
        QTest::newRow("goblet's crit rate") << "ganyu" << crits << "cr" << "a4sub" << "a4" << "3.1";
        QTest::newRow("sands' crit damage") << "ganyu" << crits << "cd" << "a3sub" << "a3" << "7.8";
        QTest::newRow("goblet's crit damage") << "ganyu" << crits << "cd" << "a4sub" << "a4" << "12.4";
    }
    void partTexts()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, sectionKey);
        QFETCH(QString, partKey);
        QFETCH(QString, label);
        QFETCH(QString, value);
        const MyHomePageState s = built(character, settings);
        const StatPanel panel = panelOf(s, sectionKey);
        const StatSection *sec = section(panel, sectionKey);
        QVERIFY(sec);
        const LegendPart *part = legendPart(*sec, partKey);
        QVERIFY2(part, qPrintable(legendKeys(*sec).join(',')));
        QCOMPARE(part->row.label, label);
        if (!value.isEmpty())
            QCOMPARE(part->row.value, value);
    }

    // Parts counted in stacks: listed with their bar from one stack on, and
    // without a stack neither.
    void stackedParts_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("sectionKey");
        QTest::addColumn<QString>("partKey");
        QTest::addColumn<QString>("label"); // empty: not listed
        // In stat points, not pixels: the flat ATK or DEF that the percentage yields.
        QTest::addColumn<double>("amount");

        // Ganyu 80 with a weapon without stats: base ATK 295, DEF 556.
        QTest::newRow("blackcliff, 2 stacks")
            << QVariantMap{{"blackclifflongswordpassiveOn", true}, {"blackclifflongswordstack", 2}} << "atk"
            << "blackcliff" << "Press the Advantage%(24.0)" << 70.8;
        // The switch stays on, so it is the stack count of 0 that must remove the part.
        QTest::newRow("blackcliff, no stack")
            << QVariantMap{{"blackclifflongswordpassiveOn", true}, {"blackclifflongswordstack", 0}} << "atk"
            << "blackcliff" << "" << 0.0;
        // The amounts follow from the bases above: 9 percent of 295 is 26.55, and for DEF 6
        // percent of 556 is 33.36 and 30 percent is 166.8.
        QTest::newRow("pale flame, 1 stack") << QVariantMap{{"pale4pc", true}, {"pale4pcstack", 1}} << "atk"
                                             << "pale4" << "pale4" << 26.55;
        QTest::newRow("pale flame, no stack") << QVariantMap{{"pale4pc", true}, {"pale4pcstack", 0}} << "atk"
                                              << "pale4" << "" << 0.0;
        QTest::newRow("husk, 1 stack") << QVariantMap{{"husk4pc", true}, {"husk4pcstack", 1}} << "def" << "husk4"
                                       << "husk4%(6.0)" << 33.36;
        QTest::newRow("husk, no stack") << QVariantMap{{"husk4pc", true}, {"husk4pcstack", 0}} << "def" << "husk4"
                                        << "" << 0.0;
        QTest::newRow("grimheart, 1 stack") << QVariantMap{{"grimheart2On", true}, {"grimheartstack", 1}} << "def"
                                            << "grimheart" << "Grimheart%(30.0)" << 166.8;
        QTest::newRow("grimheart, no stack") << QVariantMap{{"grimheart2On", true}, {"grimheartstack", 0}} << "def"
                                             << "grimheart" << "" << 0.0;
    }
    void stackedParts()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, sectionKey);
        QFETCH(QString, partKey);
        QFETCH(QString, label);
        QFETCH(double, amount);
        const MyHomePageState s = built("ganyu", settings);
        const StatPanel basic = basicPanel(s, Translations::identity());
        const StatSection *sec = section(basic, sectionKey);
        QVERIFY(sec);
        const bool listed = !label.isEmpty();
        QCOMPARE(legendKeys(*sec).contains(partKey), listed);
        QCOMPARE(barKeys(sec->barRows[0]).contains(partKey), listed);
        // An unlisted part has no legend row to read, so the test ends once both lists are known
        // not to contain the key.
        if (!listed)
            return;
        QCOMPARE(legendPart(*sec, partKey)->row.label, label);
        // Formatting happens here, so the table can hold plain numbers that also serve for the bar
        // length.
        QCOMPARE(legendPart(*sec, partKey)->row.value, formatOneDecimal(amount));
        // Without a scale factor this expects statbarscale 10, at which 70.8 ATK is 70.8 / 7,
        // about 10.1 px.
        for (const BarPart &b : sec->barRows[0])
            if (b.key == partKey)
                QCOMPARE_REL(b.bar.length, amount / 7);
    }

    // Sections shown only while their total is not 0.
    void hiddenSections_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("basic");
        QTest::addColumn<QStringList>("crit");

        // These four stay in every row, as cr and cd do on the crit panel.
        const QStringList four{"atk", "hp", "def", "er"};
        QTest::newRow("nothing on") << "ganyu" << QVariantMap{} << four << QStringList{"cr", "cd"};
        // Incoming healing doesn't open the healing section by itself; it appears there beside an
        // outgoing bonus, as sumLines shows with 15 + 20.
        QTest::newRow("incoming healing alone")
            << "ganyu" << QVariantMap{{"maiden4pc", true}} << four << QStringList{"cr", "cd"};
        QTest::newRow("shield and healing")
            << "ganyu" << QVariantMap{{"geo2On", true}, {"maiden2pc", true}}
            << QStringList{"atk", "hp", "def", "er", "shield", "healing"} << QStringList{"cr", "cd"};
        // Burst crit rate comes after cr and cd; order counts, as the lists are compared whole.
        QTest::newRow("the catch") << "xiangling" << QVariantMap{{"weapon", "catch"}} << four
                                   << QStringList{"cr", "cd", "burstcr"};
    }
    void hiddenSections()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, basic);
        QFETCH(QStringList, crit);
        const MyHomePageState s = built(character, settings);
        QStringList keys;
        // Reading sections straight off the temporary panel extends its life for the whole loop.
        for (const StatSection &sec : basicPanel(s, Translations::identity()).sections)
            keys << sec.key;
        QCOMPARE(keys, basic);
        keys.clear();
        for (const StatSection &sec : critPanel(s, Translations::identity()).sections)
            keys << sec.key;
        QCOMPARE(keys, crit);
    }

    // The -100 is not a segment of the normal row but a gradient bar of its own in a second row,
    // 100 * 2 = 200 px long. The character's 5 percent stays in the first row, which therefore
    // stands for -95 + 100 = 5 points, or 10 px.
    void kokomiCritRate()
    {
        const MyHomePageState s = built("kokomi");
        const StatPanel crPanel = critPanel(s, Translations::identity());
        const StatSection *cr = section(crPanel, "cr");
        QCOMPARE(legendKeys(*cr), (QStringList{"character", "kokomi"}));
        QCOMPARE(barKeys(cr->barRows[0]), QStringList{"character"});
        QCOMPARE(cr->barRows.size(), std::size_t(2));
        QCOMPARE(cr->barRows[1].size(), std::size_t(1));
        QCOMPARE(cr->barRows[1][0].kind, BarKind::Gradient);
        QCOMPARE(cr->barRows[1][0].bar.length, 200.0);
        QCOMPARE(cr->barRows[1][0].bar.colour, swatchColor(Swatch::Blue, 300));
        // The total isn't held at 0: a negative crit rate is carried into the state and the sum
        // line.
        QVERIFY(s.allCR < 0);
        QCOMPARE(cr->sumLine, "Critical Rate:5.0% + -100.0% = -95.0%");
    }

    // Irregular rows: colours that differ between square and bar, and bars
    // in another order than the legend.
    void irregularRows()
    {
        // Category 5 puts crit rate on the circlet. hutaoc6On gives Ganyu a part as well, so that
        // switch isn't bound to one character in this panel.
        const MyHomePageState s = built(
            "ganyu", {{"stat1atkOn", true}, {"stat1atk", 16}, {"artifact5mainstatcat", 5}, {"hutaoc6On", true},
                      {"manualCRpercentOn", true}, {"manualCRpercent", 5}});
        const StatPanel atkPanel = basicPanel(s, Translations::identity());
        const StatSection *atk = section(atkPanel, "atk");
        QCOMPARE(legendPart(*atk, "a1flat")->row.colour, swatchColor(Swatch::Red));
        // Index 2 follows level and weapon; the flower's sub-stat comes before the plume's main
        // stat.
        QCOMPARE(atk->barRows[0][2].key, QStringLiteral("a1flat"));
        QCOMPARE(atk->barRows[0][2].bar.colour, swatchColor(Swatch::Yellow));

        const StatPanel crPanel = critPanel(s, Translations::identity());
        const StatSection *cr = section(crPanel, "cr");
        QCOMPARE(legendKeys(*cr), (QStringList{"character", "a5main", "hutaoc6", "manual"}));
        // hutaoc6 and manual trade places between legend and bars, so a bar can't be matched to
        // its legend entry by position.
        QCOMPARE(barKeys(cr->barRows[0]), (QStringList{"character", "a5main", "manual", "hutaoc6"}));
        QCOMPARE(legendPart(*cr, "a5main")->row.colour, swatchColor(Swatch::Purple));
        QCOMPARE(cr->barRows[0][1].bar.colour, swatchColor(Swatch::Teal));
    }

    // The ATK line is assembled from the state because its numbers depend on character and weapon;
    // what is tested there is the layout. The others are written out: shield 15 from geo2On,
    // healing 15 from maiden2pc plus 20 incoming from maiden4pc.
    void sumLines()
    {
        MyHomePageState s = built("ganyu", {{"weapon", "amos"}, {"geo2On", true}, {"maiden4pc", true},
                                            {"maiden2pc", true}});
        const StatPanel basic = basicPanel(s, Translations::identity());
        QCOMPARE(section(basic, "atk")->sumLine, QStringLiteral("ATK:") + QString::number(s.basicatk) + " + " +
                                                     formatOneDecimal(s.bonusatk) + " = " +
                                                     formatOneDecimal(s.allatk));
        QCOMPARE(section(basic, "er")->sumLine, "Energy Recharge:100.0% + 0.0% = 100.0%");
        QCOMPARE(section(basic, "shield")->sumLine, "Shield Strength:15.0%");
        QCOMPARE(section(basic, "healing")->sumLine, "Healing Bonus+Incoming Healing Bonus:15.0% +20.0% =35.0%");
    }
};

LUMIVANE_TEST(StatPanelsTest)
#include "statpanels_test.moc"
