#pragma once
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "core/data/talents.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/stats/phases.h"
#include "main_screen/handlers/fieldaccess.h"

#include <QTest>
#include <QVariantMap>
#include <tuple>

// A state whose totals are set by hand, so a character's triples can be
// worked out on paper: level 90 against 90 without DEF reduction (DEF factor
// 0.5), ATK 2000, HP 20000, EM 200, CD 100 with CR 50 (expectation x1.5, crit
// x2) and a burst crit bonus of 30, every resistance multiplier 0.9 but
// Physical 0.8, general DMG bonus 20, and every addend off.
inline MyHomePageState characterFixture(const QString &character)
{
    MyHomePageState s;
    s.currentcharacter = character;
    s.level = 90;
    s.enemylv = 90;
    s.enemydefdebuff = 0;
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

// Fields by name with a value of their kind (bool, int, double or text).
inline void storeFields(MyHomePageState &s, const QVariantMap &fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QString error;
        switch (it.value().typeId()) {
        case QMetaType::Bool: error = writeBoolField(s, it.key(), it.value().toBool()); break;
        case QMetaType::Int: error = writeIntField(s, it.key(), it.value().toInt()); break;
        case QMetaType::Double: error = writeDoubleField(s, it.key(), it.value().toDouble()); break;
        default: error = writeTextField(s, it.key(), it.value().toString()); break;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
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
