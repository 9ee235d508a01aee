// Itto: a Geo claymore user whose burst ("Royal Descent") turns his normal,
// charged and plunging attacks Geo; his skill's bull bursts for Geo damage.
// His own triples replace the generic ones on his panels.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// The one place that reads the burst flag: the element of the hits and the colour of their rows
// both ask here, which keeps them in step.
bool royalDescent(const S &s)
{
    return s.royaldescentOn;
}

// Normal hits and plunges: Geo during the burst, Physical otherwise.
void descentElement(const S &s, CritMode, HitParts &p)
{
    // Sets the element in both cases, so whatever the entry started with is overwritten. This
    // differs from Hu Tao's hook, which leaves the entry alone when her state is off.
    useElement(s, p, royalDescent(s) ? Element::Geo : Element::Physical);
}

// The charged slashes also take the sixth constellation's crit DMG.
void chargedSlash(const S &s, CritMode mode, HitParts &p)
{
    // The element is settled first by the hook that normal hits use, so charged slashes follow the
    // same burst rule. The crit mode is just passed along.
    descentElement(s, mode, p);
    // Adds 70 percentage points to the crit damage already in place, so 50 becomes 120. The amount
    // does not depend on the crit mode, and other hits do not go through this function.
    if (s.ittoc6On)
        p.critDamage += 70;
}

// The Crimson Oni passive comes right after the scaling term, before Redhorn.
template <double S::*multiplier>
double kesagiriScaling(const S &s)
{
    // The percentage is a template argument, so each slash gets its own function taking nothing
    // but the state, as the scaling field needs. With 2000 ATK, a multiplier of 100 and 1500 DEF,
    // the result is 2000 + 525 = 2525 with the passive on and 2000 with it off.
    return s.allatk * s.*multiplier / 100 + (s.bloodlineofthecrimsononiOn ? 0.35 * s.alldef : 0.0);
}

// Chooses the row colours from the burst state. The yellow is the same set of values that the
// skill panel writes out for the bull, whose damage is Geo at all times.
Shades descentShades(const S &s)
{
    return royalDescent(s) ? Shades{Swatch::Yellow, 600, 700, 800} : darkShades(Swatch::Grey);
}

// Gives the bull's line its amount. It is Max HP unchanged, the same field the line's label
// prints.
double bullHp(const S &s)
{
    return s.allHP;
}

CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("itto");
    // His DEF-to-ATK rate is read by the stat pass, which needs it first.
    u.multipliers = hitAndPlungeMultipliers(4);
    // These entries go after the hit and plunge multipliers set just above; the assignment must
    // stay first, or it would wipe them out.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::aratakikesagiricomboslashdmgpercent, u"Arataki Kesagiri Combo Slash DMG", NormalAttack},
        {&S::aratakikesagirifinalslashdmgpercent, u"Arataki Kesagiri Final Slash DMG", NormalAttack},
        {&S::saichimonjislashdmgpercent, u"Saichimonji Slash DMG", NormalAttack},
        {&S::masatsuzetsugiakaushiburstdmgpercent, u"Masatsu Zetsugi:Akaushi Burst DMG", Skill},
    });
    // Normal hits take three addends, Redhorn among them. The percentage is used as it stands,
    // with no scaling function, and descentElement decides the element.
    const auto hit = [](DamageTriple S::*result, double S::*percent) {
        return AttackRow{result, percent, Element::Physical, AttackKind::Normal, {Echoes, Redhorn, YunJin},
                         CritRate::All, echoesUsual, Stat::Atk, nullptr, descentElement};
    };
    // Plunges differ from normal hits in their kind and in having no addends, but they change
    // element through the same hook.
    const auto plunge = [](DamageTriple S::*result, double S::*percent) {
        return AttackRow{result, percent, Element::Physical, AttackKind::Plunge, {}, CritRate::All, echoesUsual,
                         Stat::Atk, nullptr, descentElement};
    };
    // The two Kesagiri entries pass nullptr for the percentage because their scaling function
    // already contains it along with the DEF share. Saichimonji names its percentage, so the
    // Crimson Oni passive does not reach it, though it shares the chargedSlash hook. The bull's
    // burst is plain Geo with no hook, so Royal Descent does not change its element.
    u.attacks = {
        hit(&S::ittohit1dmg, &S::hit1dmgpercent),
        hit(&S::ittohit2dmg, &S::hit2dmgpercent),
        hit(&S::ittohit3dmg, &S::hit3dmgpercent),
        hit(&S::ittohit4dmg, &S::hit4dmgpercent),
        {&S::aratakikesagiricomboslashdmg, nullptr, Element::Physical, AttackKind::Charged, {Redhorn},
         CritRate::All, echoesUsual, Stat::Atk, kesagiriScaling<&S::aratakikesagiricomboslashdmgpercent>,
         chargedSlash},
        {&S::aratakikesagirifinalslashdmg, nullptr, Element::Physical, AttackKind::Charged, {Redhorn},
         CritRate::All, echoesUsual, Stat::Atk, kesagiriScaling<&S::aratakikesagirifinalslashdmgpercent>,
         chargedSlash},
        {&S::saichimonjislashdmg, &S::saichimonjislashdmgpercent, Element::Physical, AttackKind::Charged, {Redhorn},
         CritRate::All, echoesUsual, Stat::Atk, nullptr, chargedSlash},
        plunge(&S::ittoplungedmg, &S::plungedmgpercent),
        plunge(&S::ittolplungedmg, &S::lplungedmgpercent),
        plunge(&S::ittohplungedmg, &S::hplungedmgpercent),
        {&S::masatsuzetsugiakaushiburstdmg, &S::masatsuzetsugiakaushiburstdmgpercent, Element::Geo,
         AttackKind::Skill},
    };

    // Switching this chip changes the element of his normal, charged and plunging hits and the
    // colour of their rows, all by way of royalDescent.
    ControlDescriptor descent =
        flagChip(QStringLiteral("royaldescentOn"), keyLabel(QStringLiteral("Royal Descent:Behold, Itto the Evil")));
    // The 35% in the text is the 0.35 in kesagiriScaling. They are written separately, so a change
    // to one has to be repeated in the other.
    ControlDescriptor bloodline = flagChip(
        QStringLiteral("bloodlineofthecrimsononiOn"),
        keyLabel(QStringLiteral("Bloodline of the Crimson Oni: Arataki Kesagiri DMG increased by 35% of Itto's DEF")));
    descent.line = LineBreak::Own;
    bloodline.line = LineBreak::Own;
    u.talentControls = {descent, bloodline};
    u.constellationControls = {
        flagChip(QStringLiteral("ittoc6On"), keyLabel(QStringLiteral("Constellation6: Charged Attacks Crit DMG +70%"))),
    };

    // Passes empty shades and lets descentShades fill them from the state, so rows turn yellow
    // while the burst is on. The closing text can be replaced for labels that space it
    // differently.
    const auto row = [](const QString &key, double S::*percent, DamageTriple S::*values,
                        const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), {}, values).withShades(descentShades);
    };
    const QString spaced = QStringLiteral("% )");
    // Both Arataki Kesagiri slashes stay in sight while the tile is closed:
    // they are its title, one above the other.
    u.normalPanel = {
        tile({row(QStringLiteral("Arataki Kesagiri Combo Slash"), &S::aratakikesagiricomboslashdmgpercent,
                  &S::aratakikesagiricomboslashdmg),
              row(QStringLiteral("Arataki Kesagiri Final Slash"), &S::aratakikesagirifinalslashdmgpercent,
                  &S::aratakikesagirifinalslashdmg, spaced)},
             {
                 row(QStringLiteral("Saichimonji Slash"), &S::saichimonjislashdmgpercent, &S::saichimonjislashdmg,
                     spaced),
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::ittohit1dmg),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::ittohit2dmg),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::ittohit3dmg),
                 row(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::ittohit4dmg),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::ittoplungedmg),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::ittolplungedmg),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::ittohplungedmg),
             }),
    };
    // The bull's damage row has fixed yellow shades instead of descentShades, since its element
    // does not depend on the burst. His HP follows as a text line because it is one number, not a
    // damage result.
    u.skillPanel = {
        damageRow(multiplierLabel(QStringLiteral("Masatsu Zetsugi: Akaushi Burst DMG"),
                                  &S::masatsuzetsugiakaushiburstdmgpercent),
                  {Swatch::Yellow, 600, 700, 800}, &S::masatsuzetsugiakaushiburstdmg),
        gap(),
        // The bull's HP is his Max HP.
        textLine({labelKey(QStringLiteral("Masatsu Zetsugi: Akaushi Burst HP")), lit(u":("), figureOf(&S::allHP),
                  lit(u")")},
                 bullHp, 500.0, swatchColor(Swatch::Grey, 900)),
    };
    return u;
}

} // namespace

const CharacterUnit &ittoUnit()
{
    // The first call builds the unit; after that the same object is returned, and being constant
    // it can be shared freely between callers.
    static const CharacterUnit unit = make();
    return unit;
}
