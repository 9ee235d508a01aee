#pragma once
#include "core/data/roster.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "core/data/talents.h"
#include "core/i18n/localization.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/characters/characterunit.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/phases.h"
#include "main_screen/handlers/fieldaccess.h"
#include "storefields.h"

#include <QTest>
#include <QVariantMap>
#include <cstddef>
#include <initializer_list>
#include <tuple>
#include <utility>
#include "testutil.h"

// A state whose totals are set by hand, so a character's triples can be
// worked out on paper: level 80 against 100 with a DEF reduction of 10, so the
// DEF factor is 180 / (0.9 x 200 + 180) = 0.5 while swapping the two levels
// (0.55) or dropping the reduction (0.47) shows; ATK 2000, HP 20000, EM 200,
// CD 100 with CR 50 (expectation x1.5, crit x2) and a burst crit bonus of 30,
// every resistance multiplier 0.9 but Physical 0.8, general DMG bonus 20, and
// every addend off.
inline MyHomePageState characterFixture(const QString &character)
{
    MyHomePageState s;
    s.currentcharacter = character;
    s.level = 80;
    s.enemylv = 100;
    s.enemydefdebuff = 10;
    s.allatk = 2000;
    s.alldef = 1000;
    s.allHP = 20000;
    s.allEM = 200;
    s.allCD = 100;
    s.allCR = 50;
    s.burstCR = 30;
    s.bonusDMGpercent = 20;
    s.enemyPhysicalres = 0.8;
    s.enemyPyrores = 0.9;
    s.enemyCryores = 0.9;
    s.enemyHydrores = 0.9;
    s.enemyElectrores = 0.9;
    s.enemyAnemores = 0.9;
    s.enemyGeores = 0.9;
    s.enemyDendrores = 0.9;
    s.weapon = QStringLiteral("hunter");
    s.weaponref = 1;
    s.hunterpassiveOn = false;
    s.echo4pc = false;
    s.yunjinqOn = false;
    s.shenheepressOn = false;
    s.shenheeholdOn = false;
    s.aggravatebaseDMG = 0;
    s.spreadbaseDMG = 0;
    return s;
}

// Gives the listed multipliers 101, 102, ... in list order, so an attack that
// reads another attack's multiplier shows in its figures.
inline void distinctMultipliers(MyHomePageState &s, std::initializer_list<double MyHomePageState::*> fields)
{
    double percent = 101;
    for (double MyHomePageState::*f : fields)
        s.*f = percent++;
}

inline DamageTriple tripleNamed(const MyHomePageState &s, const QString &name)
{
    const std::optional<TripleRef> ref = findTriple(name);
    if (!ref)
        qFatal("no triple %s", qPrintable(name));
    return s.*ref->member;
}

#define QCOMPARE_TRIPLE(actual, nc_, exp_, c_) \
    do {                                       \
        const DamageTriple t_ = (actual);      \
        QCOMPARE_REL(t_.nc, nc_);              \
        QCOMPARE_REL(t_.exp, exp_);            \
        QCOMPARE_REL(t_.c, c_);                \
    } while (0)

// A control of the "Character" tile by its id; a missing id ends the test run.
inline const ControlDescriptor &tileControl(const QString &id)
{
    for (const ControlDescriptor &c : characterTileControls())
        if (c.id == id)
            return c;
    qFatal("no control %s", qPrintable(id));
}

// A talent-multiplier field and the talent row it is read from; source is the
// talent whose level applies: 'n' normal attack, 's' skill, 'b' burst.
struct TalentMultiplier {
    double MyHomePageState::*field;
    const char16_t *talentKey;
    char source;
};
Q_DECLARE_METATYPE(TalentMultiplier)

// Checks one multiplier at two sets of talent levels that differ per talent,
// so a row read at the wrong level, or not written at all, shows.
inline void checkTalentMultiplier(const QString &character, const TalentMultiplier &m)
{
    for (const auto &[normal, skill, burst] : {std::tuple{1, 6, 11}, std::tuple{15, 9, 2}}) {
        MyHomePageState s;
        s.currentcharacter = character;
        s.normalatklv = normal;
        s.eskilllv = skill;
        s.eburstlv = burst;
        s.*m.field = -1;
        computeCharacterMultipliers(s);
        const int level = m.source == 'n' ? normal : m.source == 's' ? skill : burst;
        const std::optional<double> want = talentValue(character, QString::fromUtf16(m.talentKey), level);
        QVERIFY(want);
        QCOMPARE(s.*m.field, *want);
    }
}

// ---- Table tests every character shares ----
// Each pair is a `_data()` half that declares the columns (and rows where the
// table is a list) and a half that runs the current row.

// The talent rows a character's multipliers are read from.
template <std::size_t N>
void talentMultiplierRows(const TalentMultiplier (&rows)[N])
{
    QTest::addColumn<TalentMultiplier>("m");
    for (const TalentMultiplier &m : rows)
        QTest::newRow(qPrintable(QString::fromUtf16(m.talentKey))) << m;
}

inline void checkTalentMultiplierRow(const QString &character)
{
    QFETCH(TalentMultiplier, m);
    checkTalentMultiplier(character, m);
}

// Multipliers by value: "level" (every talent at it), "field", "value".
inline void levelMultiplierColumns()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
}

// The unit of `s`'s character fills its multipliers with every talent at the row's level.
inline void checkLevelMultiplier(MyHomePageState s)
{
    QFETCH(int, level);
    QFETCH(QString, field);
    QFETCH(double, value);
    s.normalatklv = level;
    s.eskilllv = level;
    s.eburstlv = level;
    computeCharacterMultipliers(s);
    const std::optional<double> got = readDoubleField(s, field);
    QVERIFY2(got, qPrintable(field));
    QCOMPARE_REL(*got, value);
}

// A triple by name after the fields of "setup": "nc", "exp", "c".
inline void tripleColumns()
{
    QTest::addColumn<QVariantMap>("setup");
    QTest::addColumn<QString>("triple");
    QTest::addColumn<double>("nc");
    QTest::addColumn<double>("exp");
    QTest::addColumn<double>("c");
}

// `s` with the row's fields set, then its character's damage computed.
inline void checkTriple(MyHomePageState s)
{
    QFETCH(QVariantMap, setup);
    QFETCH(QString, triple);
    QFETCH(double, nc);
    QFETCH(double, exp);
    QFETCH(double, c);
    storeFields(s, setup);
    computeCharacterDamage(s);
    QCOMPARE_TRIPLE(tripleNamed(s, triple), nc, exp, c);
}

// A control of the "Character" tile: "id", its "field", "label".
inline void controlColumns()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
}

// The chip shows while its character is current (at every constellation)
// and not for `other`, labels and tooltips with its key, selects in
// `selectedColor`, and a tap stores its flag. Returns the chip.
inline const ControlDescriptor &checkFlagChip(const QString &character, const QString &other,
                                              const QString &selectedColor)
{
    QFETCH(QString, id);
    QFETCH(QString, field);
    QFETCH(QString, label);
    const ControlDescriptor &c = tileControl(id);
    MyHomePageState s;
    s.currentcharacter = character;
    s.cons = 0;
    [&] {
        QVERIFY(isShown(c, s));
        const ResolvedControl r = resolveControl(c, s, [](const QString &k) { return k; });
        QCOMPARE(r.label, label);
        QCOMPARE(r.tooltip, label);
        QCOMPARE(r.selectedColor, selectedColor);
        QVERIFY(applyControl(s, c, QVariant(true)).rebuild);
        QCOMPARE(readBoolField(s, field), std::optional<bool>(true));
        s.currentcharacter = other;
        QVERIFY(!isShown(c, s));
    }();
    return c;
}

// Two default set-ups of `character`'s theme through the whole build pass,
// one with the fields of `setup` stored first: {without, with}.
inline std::pair<MyHomePageState, MyHomePageState> passWithAndWithout(const QVariantMap &setup,
                                                                      QStringView character)
{
    MyHomePageState off;
    MyHomePageState on;
    storeFields(on, setup);
    runBuildPass(off, *themeForCharacter(character));
    runBuildPass(on, *themeForCharacter(character));
    return {off, on};
}

// Whether a switch moves a field through the pass: "setup", "character",
// "field", "moves".
inline void switchColumns()
{
    QTest::addColumn<QVariantMap>("setup");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("moves");
}

inline void checkSwitch()
{
    QFETCH(QVariantMap, setup);
    QFETCH(QString, character);
    QFETCH(QString, field);
    QFETCH(bool, moves);
    const auto [off, on] = passWithAndWithout(setup, character);
    QCOMPARE(*readDoubleField(on, field) != *readDoubleField(off, field), moves);
}

// `s`'s character computes its damage, then lays out its panel rows (keys as
// the translations).
inline CharacterPanels computedPanels(MyHomePageState &s)
{
    const CharacterUnit *unit = characterUnit(s.currentcharacter);
    if (!unit)
        qFatal("no character %s", qPrintable(s.currentcharacter));
    unit->computeDamage(s);
    return unit->damageRows(s, Translations::identity());
}
