/*
 * Checks Yelan's damage figures, her panel rows and the controls on her character tile against
 * values worked out by hand. One small state builder fixes the bonuses and talent percentages, and
 * the damage and panel tests start from it, so a change there shifts expected numbers in several
 * tests at once. Data slots feed rows to the slot of the same name, which adjusts the state, runs
 * a shared helper or builds the panels, and compares the result. The control tests written out
 * here start from a default state with the current character set, because they look at selection,
 * labels and fields rather than damage.
 */
#include "core/data/roster.h"
#include "core/data/talents.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/characters/characterunit.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/phases.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

using S = MyHomePageState;

// Bonus factors with Hydro 30: charged 1 + 0.3 + 0.3 + 0.2 = 1.8, skill 1.6,
// burst 1.7; with DEF 0.5 and Hydro resistance 0.9. She crits at CR 50
// alone (the fixture's burst CR 30 never counts for her).
MyHomePageState yelan()
{
    // The expected values rest on the fixture supplying 2000 ATK, 20000 HP, crit rate 50, crit
    // damage 100 and a general 20 % bonus, the last 0.2 in the sums above. Changing one of these
    // in the fixture breaks the numbers here.
    MyHomePageState s = characterFixture(QStringLiteral("yelan"));
    s.bonusHydroDMGpercent = 30;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // This one is a share of ATK, so its base is 2000. The four below are shares of max HP: 4000,
    // 2000, 1000 and 2200.
    s.yelancaimdmgpercent = 100;
    s.breakthroughbarbdmgpercent = 20;
    s.lingeringlifelinedmgpercent = 10;
    s.depthclariondicedmgpercent = 5;
    s.exquisitethrowdmgpercent = 11; // apart from the skill's 10
    return s;
}

// Given both to attacks that gain the Hunter's Path addend and to attacks that must ignore it.
const QVariantMap hunter{{"hunterpassiveOn", true}};

// Reads just the entries passed in, in order, without descending into their children, so one
// comparison covers the content and the order of a whole panel level.
QStringList labels(const std::vector<PanelEntry> &entries)
{
    QStringList out;
    for (const PanelEntry &e : entries)
        out << e.row.label;
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it runs
// first and its rows each cause one call of the slot it is named after.
class YelanTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // A row ties a state field to its talent label and to a letter: 'n' for the hits, the
        // aimed shots and the barb, 's' for the skill, 'b' for the burst.
        talentMultiplierRows({
            {&MyHomePageState::hit4dmgpercent, u"4hitDMG", 'n'},
            {&MyHomePageState::plungedmgpercent, u"PlungeDMG", 'n'},
            {&MyHomePageState::aimdmgpercent, u"AimShootDMG", 'n'},
            {&MyHomePageState::yelancaimdmgpercent, u"ChargedAimShootDMG", 'n'},
            {&MyHomePageState::breakthroughbarbdmgpercent, u"Breakthrough Barb DMG", 'n'},
            {&MyHomePageState::lingeringlifelinedmgpercent, u"Lingering Lifeline DMG", 's'},
            {&MyHomePageState::depthclariondicedmgpercent, u"Depth-Clarion Dice DMG", 'b'},
            {&MyHomePageState::exquisitethrowdmgpercent, u"Exquisite Throw DMG", 'b'},
        });
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("yelan")); }

    void triples_data()
    {
        // A row holds state overrides, the field to read, and its no-crit, expected and crit
        // values. At crit rate 50 and crit damage 100 these stand as 1 : 1.5 : 2, so 1620 goes
        // with 2430 and 3240.
        tripleColumns();

        QTest::newRow("charged aim") << QVariantMap{} << "yelancaimdmg" << 1620.0 << 2430.0 << 3240.0;
        // 20 % of 20000 HP.
        QTest::newRow("barb") << QVariantMap{} << "breakthroughbarbdmg" << 3240.0 << 4860.0 << 6480.0;
        // The barb's 3240 x 1.56.
        QTest::newRow("special barb") << QVariantMap{} << "spbreakthroughbarbdmg" << 5054.4 << 7581.6 << 10108.8;
        // 10 % of 20000 HP x 1.6 x 0.45.
        QTest::newRow("skill") << QVariantMap{} << "lingeringlifelinedmg" << 1440.0 << 2160.0 << 2880.0;
        // 5 % of 20000 HP x 1.7 x 0.45.
        QTest::newRow("dice") << QVariantMap{} << "depthclariondicedmg" << 765.0 << 1147.5 << 1530.0;
        // 11 % of 20000 HP x 1.7 x 0.45.
        QTest::newRow("throw") << QVariantMap{} << "exquisitethrowdmg" << 1683.0 << 2524.5 << 3366.0;
        // The share is a fixed 14 % of max HP, not a talent percentage: 2800 x 1.7 x 0.45 = 2142.
        QTest::newRow("extra arrow") << QVariantMap{} << "addtionalexquisitethrowdmg" << 2142.0 << 3213.0 << 4284.0;
        // Hunter's Path: 200 EM x 160 / 100 = 320, once, after the scaling.
        QTest::newRow("hunter on charged aim") << hunter << "yelancaimdmg" << 1879.2 << 2818.8 << 3758.4;
        // The addend still takes the charged factor: 320 x 1.8 x 0.45 = 259.2 on top of 3240.
        QTest::newRow("hunter on barb") << hunter << "breakthroughbarbdmg" << 3499.2 << 5248.8 << 6998.4;
        // The 156 % applies to the HP part alone. 5054.4 + 259.2 = 5313.6; scaling the addend as
        // well would give 5458.75.
        QTest::newRow("hunter on special barb unscaled")
            << hunter << "spbreakthroughbarbdmg" << 5313.6 << 7970.4 << 10627.2;
        QTest::newRow("hunter not on skill") << hunter << "lingeringlifelinedmg" << 1440.0 << 2160.0 << 2880.0;
        QTest::newRow("hunter not on burst") << hunter << "exquisitethrowdmg" << 1683.0 << 2524.5 << 3366.0;
        // Crit rate 70 gives 765 x 1.7 = 1300.5. If the fixture's burst crit rate of 30 were
        // added, the total would be 100 and the expected value would equal the crit value, 1530.
        QTest::newRow("burst ignores the burst crit rate")
            << QVariantMap{{"allCR", 70.0}} << "depthclariondicedmg" << 765.0 << 1300.5 << 1530.0;
        // Without the cap, the expected value would be 1440 x 2.2 = 3168, above the crit value.
        QTest::newRow("crit rate past 100 counts as 100")
            << QVariantMap{{"allCR", 120.0}} << "lingeringlifelinedmg" << 1440.0 << 2880.0 << 2880.0;
        // The two switches decide which rows the panels show, not whether the triple is computed,
        // so the value matches the plain extra arrow row.
        QTest::newRow("computed without c2 and c6")
            << QVariantMap{{"yelanc2On", false}, {"yelanc6On", false}} << "addtionalexquisitethrowdmg" << 2142.0
            << 3213.0 << 4284.0;
        // The resistance field is a multiplier, so 0 wipes out the whole product.
        QTest::newRow("immune to hydro")
            << QVariantMap{{"enemyHydrores", 0.0}} << "spbreakthroughbarbdmg" << 0.0 << 0.0 << 0.0;
    }

    // yelan() is built anew for each row, so the overrides of one row cannot carry over into the
    // next.
    void triples() { checkTriple(yelan()); }

    void normalPanel_data()
    {
        QTest::addColumn<bool>("c6");
        QTest::addColumn<int>("tiles");
        // The barb tile stays in both cases; c6 adds a second tile after it.
        QTest::newRow("c6 off") << false << 1;
        QTest::newRow("c6 on") << true << 2;
    }

    void normalPanel()
    {
        QFETCH(bool, c6);
        QFETCH(int, tiles);
        MyHomePageState s = yelan();
        s.yelanc6On = c6;
        s.vaporizeDMGpercent = 110.04; // x 2.0 = 220.08
        s.hit2dmgpercent = 45.4;
        // A marker rather than a real result: it must come through computedPanels unchanged, which
        // shows that Yelan's calculation leaves the ordinary hits alone.
        s.hit2dmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        // The cast brings the unsigned size to the int type of the fetched column. A mismatch ends
        // the test here, before the indexing below could run past the end.
        QCOMPARE(int(p.normal.size()), tiles);
        const PanelEntry &barb = p.normal[0];
        QCOMPARE(barb.row.label, QStringLiteral("Breakthrough Barb Damage:(20.0%)"));
        QCOMPARE(barb.row.ncColour, swatchColor(Swatch::Blue, 200));
        QCOMPARE(barb.row.values, s.breakthroughbarbdmg);
        // Both reaction rows bear the same label, so position tells them apart: index 0 belongs to
        // the barb and index 10 to the charged shot at index 9.
        QCOMPARE(labels(barb.children),
                 (QStringList{"Vaporize:(220.1%)", "1-Hit Damage:(0.0%)", "2-Hit Damage:(45.4%)",
                              "3-Hit Damage:(0.0%)", "4-Hit Damage:(0.0%)", "Aim Shoot Damage:(0.0%)",
                              "Plunge Damage:(0.0%)", "Low Plunge Damage:(0.0%)", "High Plunge Damage:(0.0%)",
                              "Charged Aim Shoot Damage:(100.0%)", "Vaporize:(220.1%)"}));
        QCOMPARE(barb.children[0].row.labelColour, swatchColor(Swatch::Blue));
        // The label rounds 220.08 to 220.1, but the damage must use the unrounded factor 2.2008.
        QCOMPARE_TRIPLE(barb.children[0].row.values, 3240 * 2.2008, 4860 * 2.2008, 6480 * 2.2008);
        QCOMPARE(barb.children[2].row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(barb.children[2].row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(barb.children[9].row.cColour, swatchColor(Swatch::Blue, 600));
        // The charged shot's vaporize row reacts on the charged shot, not on the barb.
        QCOMPARE(barb.children[10].row.labelColour, swatchColor(Swatch::Blue));
        QCOMPARE_TRIPLE(barb.children[10].row.values, 1620 * 2.2008, 2430 * 2.2008, 3240 * 2.2008);
        if (c6) {
            QCOMPARE(p.normal[1].row.label, QStringLiteral("Special Breakthrough Barb Damage:(20.0% * 156%)"));
            QCOMPARE(p.normal[1].row.values, s.spbreakthroughbarbdmg);
            // Unlike the barb tile, this one does not repeat the ordinary hit rows; it has a
            // single child.
            QCOMPARE(p.normal[1].children.size(), 1u);
        }
    }

    void skillAndBurstPanels_data()
    {
        QTest::addColumn<bool>("c2");
        QTest::addColumn<bool>("c6");
        QTest::addColumn<QStringList>("skill");
        QTest::addColumn<QStringList>("burst");
        const QString lifeline = QStringLiteral("Lingering Lifeline Damage:(10.0%)");
        const QString special = QStringLiteral("Special Breakthrough Barb Damage:(20.0% * 156%)");
        const QString dice = QStringLiteral("Depth-Clarion Dice Damage:(5.0%)");
        const QString throwRow = QString::fromUtf16(u"Exquisite Throw Damage:(11.0% × 3)");
        const QString extra = QStringLiteral("Addtional Exquisite Throw Damage:(14%)");
        // c2 and c6 act on different panels: c2 appends the extra arrow to the burst, c6 appends
        // the special barb to the skill.
        QTest::newRow("none") << false << false << QStringList{lifeline} << QStringList{dice, throwRow};
        QTest::newRow("c2") << true << false << QStringList{lifeline} << QStringList{dice, throwRow, extra};
        QTest::newRow("c6") << false << true << QStringList{lifeline, special} << QStringList{dice, throwRow};
    }

    void skillAndBurstPanels()
    {
        QFETCH(bool, c2);
        QFETCH(bool, c6);
        QFETCH(QStringList, skill);
        QFETCH(QStringList, burst);
        MyHomePageState s = yelan();
        s.yelanc2On = c2;
        s.yelanc6On = c6;
        s.vaporizeDMGpercent = 110.04;
        const CharacterPanels p = computedPanels(s);
        QCOMPARE(labels(p.skill), skill);
        QCOMPARE(labels(p.burst), burst);
        // With these labels confirmed, the loop can demand the same of each attack in both panels:
        // one vaporize child at 2.2008 times its parent.
        for (const auto *panel : {&p.skill, &p.burst})
            for (const PanelEntry &e : *panel) {
                QCOMPARE(e.children.size(), 1u);
                QCOMPARE(e.children[0].row.label, QStringLiteral("Vaporize:(220.1%)"));
                QCOMPARE_REL(e.children[0].row.values.exp, e.row.values.exp * 2.2008);
            }
        // Index 2 exists only when c2 has added the extra arrow.
        if (c2)
            QCOMPARE(p.burst[2].row.values, s.addtionalexquisitethrowdmg);
    }

    void shownControls()
    {
        // Apart from the character, the state keeps its defaults, so these controls must show
        // without a switch being turned on first.
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("yelan");
        QStringList ids;
        for (const ControlDescriptor &c : characterTileControls())
            if (isShown(c, s) && c.id.startsWith(u"yelan/"))
                ids << c.id;
        // The order counts as well as the set. Ids are built as owner/kind:key, where the key is
        // the field name or, for the display chip, its full text.
        QCOMPARE(ids, (QStringList{"yelan/displaychip:Turn Control:When the party has 1/2/3/4 Elemental Types, "
                                   "Yelan's Max HP + 6%/12%/18%/30%",
                                   "yelan/dropdown:yelanpartynum", "yelan/flagchip:adaptwitheaseOn",
                                   "yelan/slider:adaptwitheasetime", "yelan/flagchip:yelanc2On",
                                   "yelan/flagchip:yelanc4On", "yelan/dropdown:yelanc4stack",
                                   "yelan/flagchip:yelanc6On"}));
        // With another character selected, a control may exist in the list but must not be shown.
        s.currentcharacter = QStringLiteral("xingqiu");
        for (const ControlDescriptor &c : characterTileControls())
            QVERIFY(!c.id.startsWith(u"yelan/") || !isShown(c, s));
    }

    void chips_data()
    {
        // The columns are the control id, the state field behind it and the label.
        controlColumns();
        QTest::newRow("adapt") << "yelan/flagchip:adaptwitheaseOn" << "adaptwitheaseOn"
                               << "Adapt With Ease:As Exquisite Throw is in play + 1% DMG at first, +3.5% DMG every "
                                  "second, up to 50% DMG";
        QTest::newRow("c2") << "yelan/flagchip:yelanc2On" << "yelanc2On"
                            << "Constellation2: Exquisite Throw fire an additional water arrow with 14% Max HP DMG";
        QTest::newRow("c4") << "yelan/flagchip:yelanc4On" << "yelanc4On"
                            << "Constellation4: Every enemy marked by Lingering Lifeline + 10% HP. up to 40%";
        QTest::newRow("c6") << "yelan/flagchip:yelanc6On" << "yelanc6On"
                            << "Constellation6: Mastermind state make Yelan's Normal Attacks be special "
                               "Breakthrough Barb with 156% normal Breakthrough Barb DMG";
    }

    // The helper gets the owner of the chips, a different character and the colour a selected chip
    // should have.
    void chips() { checkFlagChip(QStringLiteral("yelan"), QStringLiteral("ganyu"), swatchColor(Swatch::Blue, 300)); }

    // Tapping it only rebuilds; it always shows selected.
    void turnControlChip()
    {
        // The chip's text is part of its id, so rewording it means changing this lookup and the
        // list in shownControls too.
        const ControlDescriptor &c = tileControl(QStringLiteral(
            "yelan/displaychip:Turn Control:When the party has 1/2/3/4 Elemental Types, Yelan's Max HP + "
            "6%/12%/18%/30%"));
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("yelan");
        QVERIFY(isSelected(c, s));
        const MyHomePageState before = s;
        // Passing false asks for deselection. The chip must still ask for a rebuild, stay selected
        // and leave the party count as it was.
        QVERIFY(applyControl(s, c, QVariant(false)).rebuild);
        QVERIFY(isSelected(c, s));
        QCOMPARE(s.yelanpartynum, before.yelanpartynum);
        QCOMPARE(resolveControl(c, s, {}).selectedColor, swatchColor(Swatch::Blue, 300));
    }

    void dropDowns_data()
    {
        controlColumns();
        QTest::newRow("party") << "yelan/dropdown:yelanpartynum" << "yelanpartynum" << "Party Elemental Types";
        QTest::newRow("c4 stack") << "yelan/dropdown:yelanc4stack" << "yelanc4stack" << "Constellation4 Stack";
    }

    void dropDowns()
    {
        QFETCH(QString, id);
        QFETCH(QString, field);
        QFETCH(QString, label);
        const ControlDescriptor &c = tileControl(id);
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("yelan");
        // The translator returns its key unchanged, so labels are compared as keys and do not
        // depend on a loaded language.
        ResolvedControl r = resolveControl(c, s, [](const QString &k) { return k; });
        QCOMPARE(r.label, label);
        QCOMPARE(r.items.size(), 4);
        QCOMPARE(r.items[0].text, QStringLiteral("1"));
        QCOMPARE(r.items[3].value, 4);
        // Index and value differ by one: the default 1 sits at index 0, and choosing 3 below must
        // lead to index 2.
        QCOMPARE(r.currentIndex, 0);
        QVERIFY(applyControl(s, c, QVariant(3)).rebuild);
        // Comparing with a filled optional makes an absent value fail as well as a wrong one.
        QCOMPARE(readIntField(s, field), std::optional<int>(3));
        // r is a result of the earlier state, so it has to be resolved again to see the new index.
        r = resolveControl(c, s, [](const QString &k) { return k; });
        QCOMPARE(r.currentIndex, 2);
    }

    void adaptWithEaseSlider_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("label");
        // The bonus is 1 + 3.5 x seconds: 5 s gives 18.5, and 14 s gives exactly 50, the limit,
        // which is also the slider's last step.
        QTest::newRow("0 s") << 0 << 1.0 << "DMG Bonus: 1.0%";
        QTest::newRow("5 s") << 5 << 18.5 << "DMG Bonus: 18.5%";
        QTest::newRow("14 s") << 14 << 50.0 << "DMG Bonus: 50.0%";
    }

    void adaptWithEaseSlider()
    {
        QFETCH(int, step);
        QFETCH(double, percent);
        QFETCH(QString, label);
        const ControlDescriptor &c = tileControl(QStringLiteral("yelan/slider:adaptwitheasetime"));
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("yelan");
        QCOMPARE(sliderRange(c, s).to, 14.0);
        QCOMPARE(sliderRange(c, s).divisions, 14);
        // Setting the slider must update two fields, the seconds and the percentage derived from
        // them.
        QVERIFY(applyControl(s, c, QVariant(step)).rebuild);
        QCOMPARE(s.adaptwitheasetime, step);
        QCOMPARE_REL(s.adaptwitheasedmgpercent, percent);
        const ResolvedControl r = resolveControl(c, s, [](const QString &k) { return k; });
        QCOMPARE(r.label, label);
        // Cuts the number out of the label: the prefix "DMG Bonus: " is 11 characters long and the
        // final % is one more, so "DMG Bonus: 18.5%" leaves "18.5".
        QCOMPARE(r.valueText, label.mid(11, label.size() - 12));
        QCOMPARE(r.selectedColor, swatchColor(Swatch::Blue));
        QCOMPARE(r.backgroundColor, swatchColor(Swatch::Blue, 300));
    }

    // Through the whole pass: HP from Turn Control and constellation 4 moves
    // every HP-based attack; nothing of hers counts for another character.
    void switches_data()
    {
        QTest::addColumn<QVariantMap>("setup");
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("moves");
        QTest::newRow("party 4") << QVariantMap{{"yelanpartynum", 4}} << "yelan" << true;
        QTest::newRow("party 4, hutao") << QVariantMap{{"yelanpartynum", 4}} << "hutao" << false;
        QTest::newRow("c4") << QVariantMap{{"yelanc4On", true}, {"yelanc4stack", 4}} << "yelan" << true;
        // The stack count has no effect until yelanc4On is set.
        QTest::newRow("c4 stack without its switch") << QVariantMap{{"yelanc4stack", 4}} << "yelan" << false;
        QTest::newRow("c4, hutao") << QVariantMap{{"yelanc4On", true}} << "hutao" << false;
    }

    void switches()
    {
        QFETCH(QVariantMap, setup);
        QFETCH(QString, character);
        QFETCH(bool, moves);
        const auto [off, on] = passWithAndWithout(setup, character);
        // Both passes differ only in the setup, so an exact comparison is enough: HP must change
        // in precisely the rows marked as moving.
        QCOMPARE(on.allHP != off.allHP, moves);
        // For another character this field says nothing about the switches, so the HP comparison
        // alone decides.
        if (character == u"yelan")
            QCOMPARE(on.lingeringlifelinedmg.nc != off.lingeringlifelinedmg.nc, moves);
    }
};

// The class has Q_OBJECT and is defined in a source file, so the moc file must be included after
// it, as below.
LUMIVANE_TEST(YelanTest)
#include "yelan_test.moc"
