/*
 * Checks the per-character calculation units, the "Character" tile that lists their switches, and
 * how far those switches reach. The calculation tests set talent levels, run
 * computeCharacterMultipliers and then computeCharacterDamage, in that order since damage is built
 * from the multipliers, and compare fields with the talent table or with each other. The tile
 * tests resolve and apply control descriptors on a plain state. The switch tests run the whole
 * build pass twice, with and without a flag, and compare one resulting field.
 */
#include "core/data/roster.h"
#include "core/data/talents.h"
#include "core/state/state.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/characters/characterunit.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/phases.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>
#include <cmath>

namespace {

using S = MyHomePageState;

// One expectation: after the multipliers are computed for the character, the field must equal the
// talent's table value at the level that source selects. The strings are literals and the field is
// a member pointer, so the table holds no state of its own.
struct Multiplier {
    const char16_t *character;
    // A pointer to member, so one test body can clear and read whichever field the row names.
    // Several characters share generic fields such as hit1dmgpercent.
    double S::*field;
    const char16_t *talentKey;
    char source; // 'n' normal attack, 's' skill, 'b' burst
};

// Every multiplier the three units read, with its talent key and level source.
const Multiplier multipliers[] = {
    {u"ganyu", &S::hit1dmgpercent, u"1hitDMG", 'n'},
    {u"ganyu", &S::hit6dmgpercent, u"6hitDMG", 'n'},
    {u"ganyu", &S::plungedmgpercent, u"PlungeDMG", 'n'},
    {u"ganyu", &S::lplungedmgpercent, u"LPlungeDMG", 'n'},
    {u"ganyu", &S::hplungedmgpercent, u"HPlungeDMG", 'n'},
    {u"ganyu", &S::aimdmgpercent, u"AimShootDMG", 'n'},
    {u"ganyu", &S::ganyucaimdmgpercent, u"ChargedAimShootDMG", 'n'},
    {u"ganyu", &S::frostflakedmgpercent, u"Frostflake Arrow DMG", 'n'},
    {u"ganyu", &S::frostflakebloomdmgpercent, u"Frostflake Arrow Bloom DMG", 'n'},
    {u"ganyu", &S::trailoftheqilindmgpercent, u"Trail of the Qilin DMG", 's'},
    {u"ganyu", &S::trailoftheqilinhppercent, u"Trail of the Qilin HP", 's'},
    {u"ganyu", &S::celestialshowerdmgpercent, u"Celestial Shower DMG", 'b'},
    {u"yoimiya", &S::hit1dmgpercent, u"1hitDMG", 'n'},
    {u"yoimiya", &S::hit5dmgpercent, u"5hitDMG", 'n'},
    {u"yoimiya", &S::plungedmgpercent, u"PlungeDMG", 'n'},
    {u"yoimiya", &S::hplungedmgpercent, u"HPlungeDMG", 'n'},
    {u"yoimiya", &S::aimdmgpercent, u"AimShootDMG", 'n'},
    {u"yoimiya", &S::yoimiyacaimdmgpercent, u"ChargedAimShootDMG", 'n'},
    {u"yoimiya", &S::kindlingdmgpercent, u"KindlingArrowDMG", 'n'},
    {u"yoimiya", &S::teikafiredancebonuspercent, u"Teika Fire Dance Bonus", 's'},
    {u"yoimiya", &S::ryukinsaxifragedmgpercent, u"Ryukin Saxifrage DMG", 'b'},
    {u"yoimiya", &S::aurousblazedmgpercent, u"Aurous Blaze DMG", 'b'},
    {u"hutao", &S::hit1dmgpercent, u"1hitDMG", 'n'},
    {u"hutao", &S::hit6dmgpercent, u"6hitDMG", 'n'},
    {u"hutao", &S::chargedattackdmgpercent, u"ChargedAttackDMG", 'n'},
    {u"hutao", &S::plungedmgpercent, u"PlungeDMG", 'n'},
    {u"hutao", &S::lplungedmgpercent, u"LPlungeDMG", 'n'},
    {u"hutao", &S::bloodblossomdmgpercent, u"Blood Blossom DMG", 's'},
    {u"hutao", &S::spiritsootherdmgpercent, u"Spirit Soother DMG", 'b'},
    {u"hutao", &S::spiritsootherlowhpdmgpercent, u"Spirit Soother Low HP DMG", 'b'},
};

// Picks the one level that applies to a source: 's' with levels 1, 6 and 11 gives 6. Any letter
// other than 'n' and 's' is taken as burst.
int levelFor(char source, int normal, int skill, int burst)
{
    return source == 'n' ? normal : source == 's' ? skill : burst;
}

// Lists what the tile would show for this state, in descriptor order, which is also the order on
// the tile. The expected lists below depend on that order.
QStringList shownIds(const MyHomePageState &s)
{
    QStringList ids;
    for (const ControlDescriptor &c : characterTileControls())
        if (isShown(c, s))
            ids << c.id;
    return ids;
}

} // namespace

// Lets the pointer travel through a test data column. The macro specializes a Qt template, so it
// has to stand outside the anonymous namespace. The rows point into the static table above, which
// outlives the test run.
Q_DECLARE_METATYPE(const Multiplier *)

class CharacterUnitsTest : public QObject {
    Q_OBJECT
private slots:
    void registry()
    {
        // The key is compared too, so a lookup that returned another character's unit would be
        // noticed.
        for (const char16_t *key : {u"ganyu", u"yoimiya", u"hutao"}) {
            const CharacterUnit *u = characterUnit(QStringView(key));
            QVERIFY(u);
            QCOMPARE(u->key, QString::fromUtf16(key));
        }
        // The custom character has no unit although it can be chosen, so a caller has to handle a
        // null result for it just as for an unknown name.
        QCOMPARE(characterUnit(u"diy"), nullptr);
        QCOMPARE(characterUnit(u"nobody"), nullptr);
    }

    // Levels differ per source, so a multiplier read at the wrong level shows.
    void multipliersAtTwoLevels_data()
    {
        QTest::addColumn<const Multiplier *>("m");
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("skill");
        QTest::addColumn<int>("burst");
        for (const Multiplier &m : multipliers) {
            // The character is part of the row name because talent keys such as 1hitDMG occur for
            // several characters.
            const QString name = QString::fromUtf16(m.character) + u' ' + QString::fromUtf16(m.talentKey);
            // Three different levels in each row make a mix-up visible: a skill multiplier read at
            // the burst level would be compared with the value for 6 but hold the one for 11.
            QTest::newRow(qPrintable(name + QStringLiteral(" 1/6/11"))) << &m << 1 << 6 << 11;
            // The second row reverses the order, with normal attack now highest and burst lowest,
            // and reaches level 15, the end of the table.
            QTest::newRow(qPrintable(name + QStringLiteral(" 15/9/2"))) << &m << 15 << 9 << 2;
        }
    }

    void multipliersAtTwoLevels()
    {
        QFETCH(const Multiplier *, m);
        QFETCH(int, normal);
        QFETCH(int, skill);
        QFETCH(int, burst);
        MyHomePageState s;
        s.currentcharacter = QString::fromUtf16(m->character);
        s.normalatklv = normal;
        s.eskilllv = skill;
        s.eburstlv = burst;
        // A marker no talent gives. If the unit never writes the field, -1 remains and the
        // comparison fails.
        s.*m->field = -1;
        computeCharacterMultipliers(s);
        const int level = levelFor(m->source, normal, skill, burst);
        const std::optional<double> want =
            talentValue(QString::fromUtf16(m->character), QString::fromUtf16(m->talentKey), level);
        // An empty result means the table has no such talent key for this character. It has to be
        // ruled out before the value is dereferenced.
        QVERIFY(want);
        QCOMPARE(s.*m->field, *want);
    }

    // A build record may bring a level off the table; it reads as the nearest.
    void levelOffTheTable()
    {
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("hutao");
        // Skill and burst leave the table at opposite ends, so both limits are covered at once: 20
        // is read as 15 and 0 as 1.
        s.eskilllv = 20;
        s.eburstlv = 0;
        computeCharacterMultipliers(s);
        QCOMPARE(s.bloodblossomdmgpercent, *talentValue(u"hutao", u"Blood Blossom DMG", 15));
        QCOMPARE(s.spiritsootherdmgpercent, *talentValue(u"hutao", u"Spirit Soother DMG", 1));
    }

    // Only the current character's blocks run; the others' fields stay.
    void onlyTheCurrentCharacterRuns()
    {
        MyHomePageState s = characterFixture(QStringLiteral("yoimiya"));
        // Recognizable values in fields of two other characters. They must come through both
        // calculations unchanged.
        s.ganyucaimdmgpercent = -7;
        s.ganyucaimdmg = {1, 2, 3};
        s.hutaohit1dmg = {4, 5, 6};
        computeCharacterMultipliers(s);
        computeCharacterDamage(s);
        QCOMPARE(s.ganyucaimdmgpercent, -7.0);
        QCOMPARE(s.ganyucaimdmg, (DamageTriple{1, 2, 3}));
        QCOMPARE(s.hutaohit1dmg, (DamageTriple{4, 5, 6}));
        // Shows that the current character's own block did run. Without this, a calculation that
        // did nothing would pass the checks above.
        QVERIFY(s.yoimiyacaimdmg.nc > 0);

        // The custom character has no multipliers of its own, and no hit of
        // the character before it lingers in the generic ones.
        MyHomePageState custom = characterFixture(QStringLiteral("diy"));
        // Stands for a first-hit multiplier left by a previously chosen character. This generic
        // field must be reset to 0, whereas the field belonging to ganyu alone keeps its -7.
        custom.hit1dmgpercent = 42;
        custom.ganyucaimdmgpercent = -7;
        computeCharacterMultipliers(custom);
        computeCharacterDamage(custom);
        QCOMPARE(custom.hit1dmgpercent, 0.0);
        QCOMPARE(custom.ganyucaimdmgpercent, -7.0);
    }

    // One rule for every expectation: a crit rate below 0 counts as 0 and
    // one above 100 as 100, in every character's own attacks too.
    void expectationCritRateHeld_data()
    {
        // One rate below the range and one above it for each registered character, so a newly
        // registered unit is covered without adding rows here.
        QTest::addColumn<QString>("character");
        QTest::addColumn<double>("critRate");
        for (const CharacterUnit *u : characterUnits())
            for (double rate : {-20.0, 150.0})
                QTest::addRow("%s at %g", qPrintable(u->key), rate) << u->key << rate;
    }

    void expectationCritRateHeld()
    {
        QFETCH(QString, character);
        QFETCH(double, critRate);
        MyHomePageState s = characterFixture(character);
        // The multipliers come first because the damage calculation reads them. The crit fields
        // are changed only afterwards, just before they are used.
        computeCharacterMultipliers(s);
        s.allCR = critRate;
        // The fixture's burst bonus of 30 has to go: with a rate of -20 it would bring burst
        // attacks to 10, which is inside the range, and their expectation would no longer equal
        // the non-crit figure.
        s.burstCR = 0;
        computeCharacterDamage(s);
        for (const AttackRow &a : characterUnit(character)->attacks) {
            const DamageTriple t = s.*a.result;
            // At a rate of 0 the expectation is the non-crit damage, at 100 it is the crit damage.
            // Comparing with the triple's own members avoids working out figures for each
            // character.
            QCOMPARE_REL(t.exp, critRate < 0 ? t.nc : t.c);
        }
    }

    // Through the whole pass from the default set-up, every attack of the
    // character comes out finite and positive, and the sums add up.
    void wholePass_data()
    {
        QTest::addColumn<QString>("character");
        QTest::newRow("ganyu") << "ganyu";
        QTest::newRow("yoimiya") << "yoimiya";
        QTest::newRow("hutao") << "hutao";
        QTest::newRow("ayaka") << "ayaka";
        QTest::newRow("eula") << "eula";
        QTest::newRow("itto") << "itto";
        QTest::newRow("raiden") << "raiden";
    }

    void wholePass()
    {
        QFETCH(QString, character);
        MyHomePageState s;
        // No fixture here: the pass starts from a default state and the theme alone selects the
        // character, which is why currentcharacter is checked next.
        runBuildPass(s, *themeForCharacter(character));
        QCOMPARE(s.currentcharacter, character);
        const CharacterUnit *u = characterUnit(character);
        for (const AttackRow &a : u->attacks) {
            const DamageTriple t = s.*a.result;
            // The finite test catches NaN and infinity, and the positive test catches an attack
            // whose multiplier was never filled.
            QVERIFY(std::isfinite(t.nc) && t.nc > 0);
            // An expectation is a weighted mean of the non-crit and crit figures, so it must lie
            // between them, ends included.
            QVERIFY(t.nc <= t.exp && t.exp <= t.c);
        }
        // Ganyu has a combined result for the arrow and its bloom. Its expectation has to equal
        // the sum of the two separate ones.
        if (character == u"ganyu")
            QCOMPARE_REL(s.frostflakealldmg.exp, s.frostflakedmg.exp + s.frostflakebloomdmg.exp);
    }
};

// Covers the tile's descriptors: which ones appear for a character and in what order, how they
// look once resolved, and what a tap or a drag stores.
class CharacterTileTest : public QObject {
    Q_OBJECT
private slots:
    void shownControls_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("ids");
        // Both headings are shown for every character in the table, even where nothing follows
        // them. They split each list into talent controls and constellation controls.
        const QString t = QStringLiteral("heading:Talents");
        const QString c = QStringLiteral("heading:Constellation");
        // An id with a slash belongs to the character named before it. Ids without one, such as
        // the headings and the reaction chips, are shared between characters.
        QTest::newRow("ganyu") << "ganyu"
                               << QStringList{t, "ganyu/flagchip:undividedheartOn",
                                              "ganyu/flagchip:harmonybetweenheavenandearthOn", c,
                                              "ganyu/flagchip:ganyuc1On"};
        QTest::newRow("yoimiya") << "yoimiya"
                                 << QStringList{t, "yoimiya/slider:tricksofthetroublemakerstack", c,
                                                "yoimiya/flagchip:aprocessionofbonfiresOn"};
        QTest::newRow("hutao") << "hutao"
                               << QStringList{t, "hutao/flagchip:lowhpOn", "hutao/flagchip:paramitapapilioOn", c,
                                              "hutao/flagchip:hutaoc2On", "hutao/flagchip:hutaoc6On"};
        QTest::newRow("tartaglia: the headings alone") << "tartaglia" << QStringList{t, c};
        // The shared reaction chip comes before the Talents heading, not under it.
        QTest::newRow("raiden") << "raiden"
                                << QStringList{"flagchip:aggravateOn", t, "raiden/inertchip:enlightenedone",
                                               "raiden/slider:resolvestack", c, "raiden/flagchip:raidenc2On"};
        QTest::newRow("yae") << "yae"
                             << QStringList{"flagchip:aggravateOn", t, "yae/displaychip:enlightenedblessing",
                                            "yae/slider:sesshousakuralv", c, "yae/flagchip:yaec2On",
                                            "yae/flagchip:yaec4On", "yae/flagchip:yaec6On"};
        // Each choice chip ends its id with the value it stands for, so several chips can set one
        // field: 5 to 25 in steps of 5 for the first group, and 0 to 45 in steps of 15 for the
        // second.
        QTest::newRow("xiao: no constellation chips")
            << "xiao"
            << QStringList{t, "xiao/flagchip:baneofallevilOn", "xiao/displaychip:conquerorofevil",
                           "xiao/choicechip:conquerorofevildmgpercent:5", "xiao/choicechip:conquerorofevildmgpercent:10",
                           "xiao/choicechip:conquerorofevildmgpercent:15", "xiao/choicechip:conquerorofevildmgpercent:20",
                           "xiao/choicechip:conquerorofevildmgpercent:25", "xiao/displaychip:dissolutioneon",
                           "xiao/choicechip:dissolutioneondmgpercent:0", "xiao/choicechip:dissolutioneondmgpercent:15",
                           "xiao/choicechip:dissolutioneondmgpercent:30", "xiao/choicechip:dissolutioneondmgpercent:45",
                           c};
        // Both chips use the field zhonglieOn. The second id carries an extra suffix, since a
        // lookup by id returns the first match and equal ids would hide one of the two.
        QTest::newRow("zhongli: two chips on one switch")
            << "zhongli"
            << QStringList{t, "zhongli/flagchip:zhonglieOn", "zhongli/flagchip:zhonglieOn:resonantwaves",
                           "zhongli/slider:resonantwavesstack", "zhongli/displaychip:dominanceofearth", c};
        QTest::newRow("ayato") << "ayato"
                               << QStringList{t, "ayato/displaychip:namisen", "ayato/slider:namisenstack",
                                              "ayato/flagchip:suiyuuOn", c, "ayato/flagchip:ayatoc1On",
                                              "ayato/flagchip:ayatoc2On", "ayato/flagchip:ayatoc6On"};
        QTest::newRow("kokomi: two chips on one switch")
            << "kokomi"
            << QStringList{t, "kokomi/flagchip:nereidsascensionOn", "kokomi/flagchip:nereidsascensionOn:songofpearls",
                           c, "kokomi/flagchip:kokomic1On", "kokomi/flagchip:kokomic2On", "kokomi/flagchip:kokomic6On"};
        QTest::newRow("tighnari")
            << "tighnari"
            << QStringList{"flagchip:spreadOn", t, "tighnari/flagchip:keensightOn", "tighnari/displaychip:scholarlyblade",
                           c, "tighnari/flagchip:tighnaric1On", "tighnari/flagchip:tighnaric2On",
                           "tighnari/flagchip:tighnaric4p1On", "tighnari/flagchip:tighnaric4p2On",
                           "tighnari/flagchip:tighnaric6On"};
        // The custom character is offered both reaction chips but has no rows of its own under
        // either heading.
        QTest::newRow("diy") << "diy" << QStringList{"flagchip:aggravateOn", "flagchip:spreadOn", t, c};
    }

    void shownControls()
    {
        QFETCH(QString, character);
        QFETCH(QStringList, ids);
        MyHomePageState s;
        s.currentcharacter = character;
        const QStringList shown = shownIds(s);
        // Other characters' units may add their own rows; these must come in this order.
        QStringList mine;
        // Keeps the shared ids and those of the current character, in the order shown.
        for (const QString &id : shown)
            if (!id.contains(u'/') || id.startsWith(character + u'/'))
                mine << id;
        QCOMPARE(mine, ids);
        // Anything the filter dropped belongs to another character and must not be visible at all.
        // Checking it separately puts the offending id into the failure message.
        for (const QString &id : shown)
            QVERIFY2(!id.contains(u'/') || id.startsWith(character + u'/'), qPrintable(id));
    }

    void looks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("selectedColor");
        QTest::addColumn<QString>("backgroundColor");
        // The background uses the same swatch as the selected colour, with 200 as the second
        // argument.
        QTest::newRow("undivided heart")
            << "ganyu/flagchip:undividedheartOn" << "Undivided Heart: CRIT Rate + 20%" << swatchColor(Swatch::Amber)
            << swatchColor(Swatch::Amber, 200);
        // An empty colour string is the expected result for a chip that sets no colour of its own.
        QTest::newRow("ganyu c1") << "ganyu/flagchip:ganyuc1On" << "Constellation1: Enemy Cryo Res -15%" << QString()
                                  << QString();
        QTest::newRow("tricks") << "yoimiya/slider:tricksofthetroublemakerstack"
                                << "Tricks of the Trouble-Maker:2% pryo per stack" << swatchColor(Swatch::Red)
                                << swatchColor(Swatch::Red, 200);
        QTest::newRow("sanguine rouge")
            << "hutao/flagchip:lowhpOn" << "Sanguine Rouge:When HP is less than 50%, Pyro DMG +33%"
            << swatchColor(Swatch::Amber) << swatchColor(Swatch::Amber, 200);
        QTest::newRow("paramita") << "hutao/flagchip:paramitapapilioOn"
                                  << "Paramita Papilio:ATK increase based on Max HP" << swatchColor(Swatch::Red)
                                  << swatchColor(Swatch::Red, 200);
        // The shared reaction chips have a selected colour but leave the background empty, unlike
        // the coloured talent chips above.
        QTest::newRow("aggravate") << "flagchip:aggravateOn" << "Aggravate On" << swatchColor(Swatch::Purple)
                                   << QString();
        QTest::newRow("spread") << "flagchip:spreadOn" << "Spread On" << swatchColor(Swatch::LightGreen)
                                << QString();
        QTest::newRow("heading") << "heading:Constellation" << "Constellation" << QString() << QString();
    }

    void looks()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        QFETCH(QString, selectedColor);
        QFETCH(QString, backgroundColor);
        // No character is chosen here. The looks are expected from the descriptor alone, whether
        // or not the tile would show the control.
        const MyHomePageState s;
        // The translation returns its key unchanged, so labels can be compared with the plain
        // keys.
        const ResolvedControl r = resolveControl(tileControl(id), s, [](const QString &k) { return k; });
        QCOMPARE(r.label, label);
        QCOMPARE(r.selectedColor, selectedColor);
        QCOMPARE(r.backgroundColor, backgroundColor);
        // The table also holds a slider and a heading. The tooltip rule, same text as the label,
        // is checked for filter chips alone.
        if (r.kind == ControlKind::FilterChip)
            QCOMPARE(r.tooltip, label);
    }

    void tricksSlider()
    {
        const ControlDescriptor &c = tileControl(QStringLiteral("yoimiya/slider:tricksofthetroublemakerstack"));
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("yoimiya");
        QCOMPARE(sliderRange(c, s).from, 0.0);
        QCOMPARE(sliderRange(c, s).to, 10.0);
        // Ten divisions over 0 to 10 make one stop per stack, so position and stored value agree:
        // 7 stores 7. The level sliders on the cards need a table for this step.
        QCOMPARE(sliderRange(c, s).divisions, 10);
        const DispatchResult r = applyControl(s, c, QVariant(7));
        QVERIFY(r.ok());
        QVERIFY(r.rebuild);
        QCOMPARE(s.tricksofthetroublemakerstack, 7);
        // Resolving again after the change shows that the text follows the stored stack count. The
        // value is a bare number, so no translation is supplied.
        QCOMPARE(resolveControl(c, s, {}).valueText, QStringLiteral("7"));
    }

    // Sanguine Rouge and the Staff of Homa's chip share one flag.
    void chipsStoreTheirFlag_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("field");
        QTest::newRow("sanguine rouge") << "hutao/flagchip:lowhpOn" << "lowhpOn";
        QTest::newRow("undivided heart") << "ganyu/flagchip:undividedheartOn" << "undividedheartOn";
        QTest::newRow("aggravate") << "flagchip:aggravateOn" << "aggravateOn";
    }

    void chipsStoreTheirFlag()
    {
        QFETCH(QString, id);
        QFETCH(QString, field);
        MyHomePageState s;
        const ControlDescriptor &c = tileControl(id);
        // Both directions are tested, and each must request a rebuild, because the tile takes its
        // look from the state and not from the tap.
        QVERIFY(applyControl(s, c, QVariant(true)).rebuild);
        QCOMPARE(readBoolField(s, field), std::optional<bool>(true));
        // Selection is derived from the stored flag, so it must be true straight after the flag
        // was set, without any other update.
        QVERIFY(isSelected(c, s));
        QVERIFY(applyControl(s, c, QVariant(false)).rebuild);
        QCOMPARE(readBoolField(s, field), std::optional<bool>(false));
    }
};

// Which switches keep acting after another character is chosen: each flag is
// set on a default set-up of one theme, and the field it moves is compared
// with the same set-up without it.
class CharacterSwitchesTest : public QObject {
    Q_OBJECT
private slots:
    void switches_data()
    {
        QTest::addColumn<QVariantMap>("setup");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("field");
        // The expected change of the field, with the switch minus without it. A 0 means the switch
        // must have no effect for that character.
        QTest::addColumn<double>("delta");
        // The first pair shows a switch tied to its owner: it adds 20 crit rate for ganyu and
        // nothing for yoimiya.
        QTest::newRow("undivided heart, ganyu")
            << QVariantMap{{"undividedheartOn", true}} << "ganyu" << "allCR" << 20.0;
        QTest::newRow("undivided heart, yoimiya")
            << QVariantMap{{"undividedheartOn", true}} << "yoimiya" << "allCR" << 0.0;
        // This one is not tied to its owner: a talent switch of ganyu still adds its 20 while
        // hutao is current.
        QTest::newRow("harmony, hutao")
            << QVariantMap{{"harmonybetweenheavenandearthOn", true}} << "hutao" << "bonusCryoDMGpercent" << 20.0;
        // Ten stacks at 2% each give the 20. The next row stores the same ten stacks under hutao
        // and expects no change.
        QTest::newRow("tricks, yoimiya")
            << QVariantMap{{"tricksofthetroublemakerstack", 10}} << "yoimiya" << "bonusPyroDMGpercent" << 20.0;
        QTest::newRow("tricks, hutao")
            << QVariantMap{{"tricksofthetroublemakerstack", 10}} << "hutao" << "bonusPyroDMGpercent" << 0.0;
        QTest::newRow("bonfires, yoimiya")
            << QVariantMap{{"aprocessionofbonfiresOn", true}} << "yoimiya" << "bonusPyroDMGpercent" << 25.0;
        QTest::newRow("bonfires, ganyu")
            << QVariantMap{{"aprocessionofbonfiresOn", true}} << "ganyu" << "bonusPyroDMGpercent" << 0.0;
        QTest::newRow("low hp, hutao") << QVariantMap{{"lowhpOn", true}} << "hutao" << "bonusPyroDMGpercent" << 33.0;
        QTest::newRow("low hp, yoimiya")
            << QVariantMap{{"lowhpOn", true}} << "yoimiya" << "bonusPyroDMGpercent" << 0.0;
        QTest::newRow("paramita, ganyu") << QVariantMap{{"paramitapapilioOn", true}} << "ganyu" << "allatk" << 0.0;
        // Another switch that acts for everyone: hutao's constellation adds its full 100 crit rate
        // with ganyu current.
        QTest::newRow("hutao c6, ganyu") << QVariantMap{{"hutaoc6On", true}} << "ganyu" << "allCR" << 100.0;
    }

    void switches()
    {
        QFETCH(QVariantMap, setup);
        QFETCH(QString, character);
        QFETCH(QString, field);
        QFETCH(double, delta);
        // Both states go through the same complete pass and differ only in the stored switch, so
        // weapon, artifact and level contributions cancel out in the subtraction.
        const auto [off, on] = passWithAndWithout(setup, character);
        QCOMPARE_REL(*readDoubleField(on, field) - *readDoubleField(off, field), delta);
    }

    // Constellation 1 lowers the Cryo resistance value by 15 whoever is current.
    void ganyuC1KeepsActing()
    {
        const auto [off, on] = passWithAndWithout(QVariantMap{{"ganyuc1On", true}}, u"hutao");
        // The field holds a damage multiplier and not the resistance itself, so lower resistance
        // makes it larger.
        QVERIFY(on.enemyCryores > off.enemyCryores);
        // Only Cryo may move. An equal Pyro multiplier shows that the reduction was not applied to
        // every element.
        QCOMPARE(on.enemyPyrores, off.enemyPyrores);
    }

    // The counterpart of the table row where the same switch leaves ganyu's ATK alone.
    void paramitaRaisesHerAtk()
    {
        const auto [off, on] = passWithAndWithout(QVariantMap{{"paramitapapilioOn", true}}, u"hutao");
        QVERIFY(on.allatk > off.allatk);
        // The extra ATK must also reach the attack results, which shows that the switch is applied
        // before damage is computed within the pass.
        QVERIFY(on.hutaohit1dmg.nc != off.hutaohit1dmg.nc);
    }
};

// Each of the three classes is registered on its own. The moc include at the end serves them all,
// as they are declared in this source file.
LUMIVANE_TEST(CharacterUnitsTest)
LUMIVANE_TEST(CharacterTileTest)
LUMIVANE_TEST(CharacterSwitchesTest)
#include "characterunits_test.moc"
