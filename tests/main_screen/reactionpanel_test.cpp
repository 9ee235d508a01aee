/*
 * Checks the reaction panel against the state it is drawn from. A helper builds a full state for a
 * character with given settings, reactionPanel turns it into sections, and the tests read the
 * sections' sum lines, legends and bars. Table-driven slots pass settings from a _data slot to the
 * test of the same name. The expected reaction numbers are the points above 100 percent, so a
 * reaction at 115 percent reads as 15. The last test looks at the built state alone, without a
 * panel.
 */
#include "characterfixture.h"
#include "core/data/roster.h"
#include "core/i18n/localization.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/panels/reactionpanel.h"
#include "main_screen/stats/buildpass.h"
#include "statsectionfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// A built state for the character with a weapon without stats and no set
// switched on, then the settings.
MyHomePageState built(const QString &character, const QVariantMap &settings)
{
    // The callback prepares the state before the row's settings go in, so a row may still override
    // the weapon and the three flags.
    return builtState(character, settings, [](MyHomePageState &s) {
        weaponstatcontrol(s, u"bow");
        storeFields(s, {{"blizzard2pc", false}, {"blizzard4pc", false}, {"blizzardfrozen", false}});
    });
}

} // namespace

// Column names and types in a _data slot must agree with the QFETCH lines of its test, since Qt
// Test matches them by name at run time.
class ReactionPanelTest : public QObject {
    Q_OBJECT
private slots:
    // Which reaction headers show, and what they read.
    void headers_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("sumLines"); // every non-empty sum line, in panel order

        // The mastery header stays even at zero, while a reaction without a bonus has an empty sum
        // line and drops out of the list.
        QTest::newRow("no mastery, no set")
            << QVariantMap{} << QStringList{"Elemental Mastery:0 + 0.0 = 0.0"};
        QTest::newRow("witch 4-piece at EM 0")
            << QVariantMap{{"witch4pc", true}}
            << QStringList{"Elemental Mastery:0 + 0.0 = 0.0", "Vaporize Damage Plus:15.0%",
                           "Melt Damage Plus:15.0%", "Overloaded Damage Plus:40.0%",
                           "Burgeon Damage Plus:40.0%"};
        QTest::newRow("thunder 4-piece alone")
            << QVariantMap{{"thunderbird4pc", true}}
            << QStringList{"Elemental Mastery:0 + 0.0 = 0.0", "Aggravate Damage Plus:20.0%",
                           "Superconduct Damage Plus:40.0%", "Overloaded Damage Plus:40.0%",
                           "Hyperbloom Damage Plus:40.0%", "Electro-Charge Damage Plus:40.0%"};
    }
    void headers()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, sumLines);
        const StatPanel panel = reactionPanel(built("ganyu", settings), Translations::identity());
        QCOMPARE(panel.title, QStringLiteral("Reaction Panel"));
        // One mastery section plus twelve reactions: the count is the same in each row, and an
        // unused reaction is told by its empty sum line.
        QCOMPARE(panel.sections.size(), std::size_t(13));
        QStringList shown;
        for (const StatSection &sec : panel.sections)
            if (!sec.sumLine.isEmpty())
                shown << sec.sumLine;
        QCOMPARE(shown, sumLines);
    }

    // Each block's legend lists "EM" while there is mastery, then its sets.
    void blockLegends_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("witch at EM 0 on vaporize")
            << QVariantMap{{"witch4pc", true}} << "vaporize" << QStringList{"witch4"} << QStringList{"15"};
        QTest::newRow("witch at EM 0 leaves bloom empty")
            << QVariantMap{{"witch4pc", true}} << "bloom" << QStringList{} << QStringList{};
        // Overloaded is raised by both sets, which get an entry of 40 each rather than a joint 80,
        // thunderbird first.
        QTest::newRow("both sets on overloaded")
            << QVariantMap{{"witch4pc", true}, {"thunderbird4pc", true}} << "overloaded"
            << QStringList{"thunderbird4", "witch4"} << QStringList{"40", "40"};
        // Aggravate's mastery part is 5 * 100 / (100 + 1200) = 0.3846, shown as 38.5; the set
        // parts print without a decimal.
        QTest::newRow("mastery 100 on aggravate with thunder")
            << QVariantMap{{"manualEMOn", true}, {"manualEM", 100}, {"thunderbird4pc", true}} << "aggravate"
            << QStringList{"em", "thunderbird4"} << QStringList{"38.5", "20"};
        // 25 * 1400 / (9 * 2800) = 1.3889 gives 138.9.
        QTest::newRow("mastery 1400 on melt")
            << QVariantMap{{"manualEMOn", true}, {"manualEM", 1400}} << "melt" << QStringList{"em"}
            << QStringList{"138.9"};
    }
    void blockLegends()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, block);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, texts);
        const StatPanel panel = reactionPanel(built("ganyu", settings), Translations::identity());
        const StatSection *sec = section(panel, block);
        QVERIFY(sec);
        QCOMPARE(legendKeys(*sec), keys);
        QStringList shownTexts;
        for (const LegendPart &p : sec->legend)
            shownTexts << p.row.value;
        QCOMPARE(shownTexts, texts);
    }

    // The bars of every block draw its excess over 100 at 0.4 px per point,
    // and the mastery bars add up to allEM at the stat-bar scale.
    void barsAddUpToTotals_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");

        QTest::newRow("nothing") << "ganyu" << QVariantMap{};
        // Scale 5 halves the mastery bars but must leave the reaction bars alone, whose 0.4 px per
        // point is fixed.
        QTest::newRow("xiangling at 90, EM sands and sub-stats")
            << "xiangling"
            << QVariantMap{{"level", 90}, {"artifact3mainstatcat", 4}, {"stat1EMOn", true}, {"stat1EM", 42},
                           {"stat4EMOn", true}, {"stat4EM", 19}, {"witch4pc", true}, {"statbarscale", 5}};
        QTest::newRow("every mastery source")
            << "tighnari"
            << QVariantMap{{"artifact3mainstatcat", 4}, {"artifact4mainstatcat", 4}, {"artifact5mainstatcat", 4},
                           {"stat2EMOn", true}, {"stat2EM", 23}, {"stat3EMOn", true}, {"stat3EM", 40},
                           {"stat5EMOn", true}, {"stat5EM", 16}, {"troupe2pc", true}, {"manualEMOn", true},
                           {"manualEM", 33}, {"elegyfortheendbuffOn", true}, {"elegyfortheendref", 3},
                           {"keensightOn", true}, {"tighnaric4p1On", true}, {"tighnaric4p2On", true},
                           {"dendro2On", true}, {"dendro2p1On", true}, {"dendro2p2On", true},
                           {"glideddream2pc", true}, {"glideddream4pc", true}, {"glideddream4pccount", 1},
                           {"thunderbird4pc", true}, {"witch4pc", true}};
        QTest::newRow("widsith's mastery song")
            << "yae" << QVariantMap{{"weapon", "widsith"}, {"widsithbuff", 3}, {"weaponref", 4}};
        QTest::newRow("EM weapon") << "ganyu" << QVariantMap{{"weapon", "dragonsbane"}, {"weaponlv", 90}};
    }
    void barsAddUpToTotals()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        const MyHomePageState s = built(character, settings);

        const StatPanel panel = reactionPanel(s, Translations::identity());
        // At statbarscale 10 a pixel stands for 7 points; with 70 mastery at scale 5 the bars add
        // up to 70 / 7 * 5 / 10 = 5 px.
        QCOMPARE_REL(barSum(*section(panel, "em")), s.allEM / 7.0 * s.statbarscale / 10);
        // Pairs a section key with the state field it must reflect; the two differ in places, as
        // with overloaded and overloadDMGpercent.
        const QList<std::pair<QString, double>> percents{
            {"vaporize", s.vaporizeDMGpercent},       {"melt", s.meltDMGpercent},
            {"aggravate", s.aggravateDMGpercent},     {"spread", s.spreadDMGpercent},
            {"superconduct", s.superconductDMGpercent}, {"overloaded", s.overloadDMGpercent},
            {"bloom", s.bloomDMGpercent},             {"hyperbloom", s.hyperbloomDMGpercent},
            {"burgeon", s.burgeonDMGpercent},         {"electrocharged", s.electrochargedDMGpercent},
            {"shattered", s.shatteredDMGpercent},     {"swirl", s.swirlDMGpercent}};
        for (const auto &[key, percent] : percents) {
            const StatSection *sec = section(panel, key);
            QVERIFY(sec);
            // Works back from pixels: a reaction at 140 percent has bars of 16 px, and 16 / 0.4
            // gives the 40 above 100.
            QCOMPARE_REL(barSum(*sec) / 0.4, percent - 100);
            QCOMPARE(sec->legend.size(), sec->barRows[0].size());
        }
    }

    // baseEM stands only for a character with ascension mastery.
    void baseMastery()
    {
        // With no other source on, the 96 is all base: the base prints whole, the bonus and the
        // total with one decimal.
        const StatPanel xiangling = reactionPanel(built("xiangling", {{"level", 90}}), Translations::identity());
        const StatSection *em = section(xiangling, "em");
        QCOMPARE(legendKeys(*em), QStringList{"base"});
        QCOMPARE(em->legend[0].row.value, QStringLiteral("96"));
        QCOMPARE(em->sumLine, QStringLiteral("Elemental Mastery:96 + 0.0 = 96.0"));

        // Ganyu has no ascension mastery, so the em section is there but its legend is empty
        // rather than listing a base of 0.
        const StatPanel ganyu = reactionPanel(built("ganyu", {{"level", 90}}), Translations::identity());
        QVERIFY(section(ganyu, "em")->legend.empty());
    }

    // Tighnari's constellation 4 switches are his own: left on, they give
    // another character no mastery.
    void tighnariMasteryStaysHis()
    {
        // Both switches together are worth 120 mastery to Tighnari. The state is checked directly,
        // as the rule lies in the build and not in the panel.
        const QVariantMap c4{{"tighnaric4p1On", true}, {"tighnaric4p2On", true}};
        QCOMPARE(built("tighnari", c4).bonusEM, 120);
        QCOMPARE(built("xiao", c4).bonusEM, 0);
    }
};

// The .moc include below brings in the meta-object code for a Q_OBJECT class defined in a source
// file; it has to come after the class.
LUMIVANE_TEST(ReactionPanelTest)
#include "reactionpanel_test.moc"
