// Ayaka: a Cryo sword user whose dash (Senho) infuses her normal, charged and
// plunging attacks with Cryo; the Physical ones are the generic attacks.
#include "main_screen/characters/characterunit.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Takes UTF-16 text so that labels can hold characters outside ASCII, such as the multiplication
// sign in the charged attack's label.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Builds the whole unit in one pass: multipliers, attacks, controls, then the panels. The tables
// name state fields by member pointer and hold no figures, so one unit serves every state. A
// damage field shown in a panel has to be one that an attack row, or the generic attacks, writes.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("ayaka");
    // The shared hit and plunge entries for a five-hit string come first, and her own four are
    // appended behind them.
    u.multipliers = hitAndPlungeMultipliers(5);
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::hyoukadmgpercent, u"Kamisato Art: Hyouka DMG", Skill},
        {&S::soumetsucuttingdmgpercent, u"Kamisato Art: Soumetsu(Cutting) DMG", Burst},
        {&S::soumetsubloomdmgpercent, u"Kamisato Art: Soumetsu(Bloom) DMG", Burst},
    });
    // Her infused hits take the usual Echoes shares on every hit, 2 to 5 included.
    const auto hit = [](DamageTriple S::*result, double S::*percent) {
        // Only the result field is new for an infused hit. The percent is the one the Physical hit
        // uses, so editing hit1dmgpercent moves both hit1dmg and cyrohit1dmg.
        return AttackRow{result, percent, Element::Cryo, AttackKind::Normal, {Echoes, Quill, YunJin}};
    };
    // The trailing list names the flat addends an attack takes, and it differs by kind: infused
    // hits take three, the charged attack takes Quill and Hunter, and plunges, skill and burst
    // take Quill alone. Only the two burst rows name a crit rate, AllPlusBurst; the other rows
    // leave that member at its default.
    u.attacks = {
        hit(&S::cyrohit1dmg, &S::hit1dmgpercent),
        hit(&S::cyrohit2dmg, &S::hit2dmgpercent),
        hit(&S::cyrohit3dmg, &S::hit3dmgpercent),
        hit(&S::cyrohit4dmg, &S::hit4dmgpercent),
        hit(&S::cyrohit5dmg, &S::hit5dmgpercent),
        {&S::cyrochargedatkdmg, &S::chargedattackdmgpercent, Element::Cryo, AttackKind::Charged, {Quill, Hunter}},
        {&S::cyroplungedmg, &S::plungedmgpercent, Element::Cryo, AttackKind::Plunge, {Quill}},
        {&S::cyrolplungedmg, &S::lplungedmgpercent, Element::Cryo, AttackKind::Plunge, {Quill}},
        {&S::cyrohplungedmg, &S::hplungedmgpercent, Element::Cryo, AttackKind::Plunge, {Quill}},
        {&S::hyoukadmg, &S::hyoukadmgpercent, Element::Cryo, AttackKind::Skill, {Quill}},
        {&S::soumetsucuttingdmg, &S::soumetsucuttingdmgpercent, Element::Cryo, AttackKind::Burst, {Quill},
         CritRate::AllPlusBurst},
        {&S::soumetsubloomdmg, &S::soumetsubloomdmgpercent, Element::Cryo, AttackKind::Burst, {Quill},
         CritRate::AllPlusBurst},
    };

    ControlDescriptor amatsumi =
        flagChip(QStringLiteral("amatsumikunitsumiOn"),
                 keyLabel(QStringLiteral("Amatsumi Kunitsumi Sanctification:Normal & Charged Atk DMG +30%")));
    ControlDescriptor kanten = flagChip(QStringLiteral("kantensenmyoublessingOn"),
                                        keyLabel(QStringLiteral("Kanten Senmyou Blessing:Cryo DMG +18%")));
    // The loop goes through pointers so that it colours the two locals themselves. It must run
    // before talentControls is filled, because the list takes copies and later changes would not
    // reach the unit.
    for (ControlDescriptor *c : {&amatsumi, &kanten}) {
        c->selectedColor = swatchColor(Swatch::Blue);
        c->backgroundColor = swatchColor(Swatch::Blue, 200);
    }
    u.talentControls = {amatsumi, kanten};
    // These two chips are used as flagChip returns them, without the blue given to the talent
    // chips.
    u.constellationControls = {
        flagChip(QStringLiteral("ayakac4On"), keyLabel(QStringLiteral("Constellation4: Enemy DEF -30%"))),
        flagChip(QStringLiteral("ayakac6On"), keyLabel(QStringLiteral("Constellation6: Charged Atk DMG +298%"))),
    };

    const Shades cryo = lightShades(Swatch::LightBlue);
    const Shades physical = darkShades(Swatch::Grey);
    // Closing text for attacks that strike three times. It changes the label only: the row still
    // shows the field it is given, such as hit4dmg, and nothing in this function multiplies that
    // figure by three.
    const QString thrice = QString::fromUtf16(u"% × 3)");
    // Captures nothing, so the shades are passed on each call; that lets one helper build both the
    // grey Physical rows and the light blue Cryo rows. Without a closing argument the label ends
    // in a plain "%)".
    const auto row = [](const QString &key, double S::*percent, DamageTriple S::*values, Shades shades,
                        const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), shades, values);
    };
    // Two tiles, each a title row with detail rows below it. The Physical one is headed by the
    // loop total natkalldmg and lists nine attacks. The Cryo one is headed by the infused charged
    // attack, which is why its list has eight rows and no charged entry. Both read the same
    // percents, and only the damage fields and shades differ.
    u.normalPanel = {
        tile(damageRow({labelKey(QStringLiteral("Normal Attack Damage")), lit(u"/"),
                        labelKey(QStringLiteral("per loop")), lit(u":(100%)")},
                       physical, &S::natkalldmg),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg, physical),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg, physical),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg, physical),
                 row(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hit4dmg, physical, thrice),
                 row(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::hit5dmg, physical),
                 row(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::chargedatkdmg,
                     physical, thrice),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg, physical),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg, physical),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg, physical),
             }),
        tile(damageRow({labelKey(QStringLiteral("Senho")), labelKey(QStringLiteral("Charged Attack Damage")),
                        lit(u":("), figureOf(&S::chargedattackdmgpercent), lit(u"% × 3)")},
                       cryo, &S::cyrochargedatkdmg),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::cyrohit1dmg, cryo),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::cyrohit2dmg, cryo),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::cyrohit3dmg, cryo),
                 row(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::cyrohit4dmg, cryo, thrice),
                 row(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::cyrohit5dmg, cryo),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::cyroplungedmg, cryo),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::cyrolplungedmg, cryo),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::cyrohplungedmg, cryo),
             }),
    };
    // Puts a single melt row under the attack's own row. 1.5 is the melt factor when Cryo is the
    // triggering element. Capturing by reference is fine here because the helper is called only
    // inside make, while row and cryo still exist.
    const auto melted = [&](const QString &key, double S::*percent, DamageTriple S::*values) {
        return tile(row(key, percent, values, cryo), {reactionRow(Reaction::Melt, 1.5, cryo)});
    };
    // Skill and burst use the same helper, so each of these three attacks shows its plain damage
    // with the melt figure beneath it.
    u.skillPanel = {melted(QStringLiteral("Hyouka"), &S::hyoukadmgpercent, &S::hyoukadmg)};
    u.burstPanel = {
        melted(QStringLiteral("Soumetsu(Cutting)"), &S::soumetsucuttingdmgpercent, &S::soumetsucuttingdmg),
        melted(QStringLiteral("Soumetsu(Bloom)"), &S::soumetsubloomdmgpercent, &S::soumetsubloomdmg),
    };
    return u;
}

} // namespace

const CharacterUnit &ayakaUnit()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // C++ guarantees that the initialisation runs once even when several threads arrive together.
    static const CharacterUnit unit = make();
    return unit;
}
