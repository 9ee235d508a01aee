#include "core/data/roster.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/characters/characterunit.h"
#include "main_screen/handlers/fieldaccess.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/defaultweapon.h"
#include "main_screen/stats/genericattacks.h"

#include "testregistry.h"

#include <QTest>
#include <algorithm>
#include <cstring>

namespace {

using S = MyHomePageState;

// Bit for bit, so a NaN equals a NaN.
template <class T>
bool same(const T &a, const T &b)
{
    if constexpr (std::is_same_v<T, double>)
        return std::memcmp(&a, &b, sizeof a) == 0;
    else
        return a == b;
}

// The inputs both runs start from: the defaults, or every character's
// switches on (and constellation 6) so the paths they open are compared too.
S inputs(bool switchesOn)
{
    S s;
    // Applying Song of Broken Pines keeps its banner flag as it was (the
    // user's choice), and any other weapon clears it: start with it as every
    // weapon applied before the first choice leaves it.
    s.brokenpinespassive2On = false;
    if (!switchesOn)
        return s;
    s.cons = 6;
    for (const CharacterUnit *u : characterUnits())
        for (const auto *controls : {&u->talentControls, &u->constellationControls})
            for (const ControlDescriptor &c : *controls)
                if (c.family == HandlerFamily::FlagChip && !writeBoolField(s, c.field, true).isEmpty())
                    qFatal("no flag %s", qPrintable(c.field));
    return s;
}

void choose(S &s, const QString &character)
{
    runBuildPass(s, *themeForCharacter(character));
}

bool isGenericMultiplier(const FieldRef &f)
{
    const auto *m = std::get_if<double S::*>(&f.member);
    const auto &generic = genericAttackMultipliers();
    return m && std::find(generic.begin(), generic.end(), *m) != generic.end();
}

bool isGenericResult(const TripleRef &t)
{
    const auto &generic = genericAttackResults();
    return t.member == &S::natkalldmg || std::find(generic.begin(), generic.end(), t.member) != generic.end();
}

// Names of the fields where the state after A then B differs from the state
// of B alone. A field that B's pass leaves at its default may differ: only
// another character's blocks (or a weapon not chosen) fill it, and those
// keep their last values by design. The generic multipliers and triples are
// never excused: every character's totals, rows and analysis read them.
QStringList differences(const S &switched, const S &direct)
{
    static const S defaults;
    QStringList out;
    const auto check = [&](const auto &a, const auto &b, const auto &d, bool shared, QStringView name) {
        if (!same(a, b) && (shared || !same(b, d)))
            out << QStringLiteral("%1 (%2, alone %3)").arg(name, QVariant::fromValue(a).toString(),
                                                          QVariant::fromValue(b).toString());
    };
    for (const FieldRef &f : allFields()) {
        std::visit(
            [&](auto member) { check(switched.*member, direct.*member, defaults.*member, isGenericMultiplier(f), f.name); },
            f.member);
    }
    for (const TripleRef &t : allTriples()) {
        const DamageTriple &a = switched.*t.member, &b = direct.*t.member, &d = defaults.*t.member;
        const bool shared = isGenericResult(t);
        check(a.nc, b.nc, d.nc, shared, t.name.toString() + QStringLiteral("nc"));
        check(a.exp, b.exp, d.exp, shared, t.name.toString() + QStringLiteral("exp"));
        check(a.c, b.c, d.c, shared, t.name.toString() + QStringLiteral("c"));
    }
    return out;
}

QStringList characters()
{
    QStringList keys;
    for (const CharacterUnit *u : characterUnits())
        keys << u->key;
    return keys << QStringLiteral("diy");
}

} // namespace

// Choosing a character after another gives the state of choosing it alone.
class CharacterSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsChosenAlone_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("switchesOn");
        for (const QString &a : characters())
            for (const QString &b : characters())
                if (a != b)
                    for (bool on : {false, true})
                        QTest::addRow("%s then %s%s", qPrintable(a), qPrintable(b), on ? ", switches on" : "")
                            << a << b << on;
    }

    void sameAsChosenAlone()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, switchesOn);
        S switched = inputs(switchesOn);
        choose(switched, first);
        choose(switched, second);

        S direct = inputs(switchesOn);
        if (second == u"diy") {
            // The custom character takes no weapon of its own: it keeps the
            // one the character before it brought.
            direct.lastcharacter = first;
            if (const auto weapon = defaultWeaponFor(first))
                weaponstatcontrol(direct, *weapon);
        }
        choose(direct, second);
        const QStringList differing = differences(switched, direct);
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    }
};

LUMIVANE_TEST(CharacterSwitchTest)
#include "characterswitch_test.moc"
