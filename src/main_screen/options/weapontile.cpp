// The "Weapon" tile: for the chosen weapon, chips that state each part of its
// passive at the current refinement R and set the stacks and conditions the
// stat pass reads. A table of blocks, one per weapon, each a list of rows.
#include "main_screen/options/equipmenttiles.h"

#include "core/format/format.h"
#include "core/state/state.h"
#include "main_screen/characters/charactertile.h"

#include <functional>
#include <utility>

namespace {

using S = MyHomePageState;
using Row = std::vector<ControlDescriptor>;

// Copies the viewed text into a string of its own, so the part can outlast the view. Some
// functions below have a local variable of the same name, which hides this helper there.
LabelPart k(QStringView key)
{
    return labelKey(key.toString());
}

// For text that is shown as it stands, such as signs, units and spacing; words go through the key
// helper instead.
LabelPart lit(QStringView text)
{
    return labelLiteral(text.toString());
}

// a x R + b, a whole number.
LabelPart linear(int a, int b)
{
    // linear(3, 9) shows 12 at R = 1 and 24 at R = 5. The product is taken in 64 bits, and R is
    // read each time the label is worked out, not when the chip is built.
    return labelFigure([a, b](const S &s) { return formatInt(qint64(a) * s.weaponref + b); });
}

// a x R + b tenths: figures such as 0.9 + 0.3 x R stay exact decimals.
LabelPart tenths(int a, int b)
{
    // Both arguments count tenths: tenths(3, 9) at R = 1 is 12 tenths, or 1.2. A negative a makes
    // the figure fall as R rises, so tenths(-5, 45) goes from 4 at R = 1 down to 2 at R = 5.
    return labelFigure([a, b](const S &s) { return formatTenths(qint64(a) * s.weaponref + b); });
}

// A stack field's value times a x R + b, a whole number.
LabelPart stackTimes(int S::*stack, int a, int b)
{
    // The refinement gives the worth of one stack, which is then multiplied. With a = 5, b = 15, R
    // = 1 and 2 stacks that is 2 x 20 = 40; with no stack the chip shows 0.
    return labelFigure([=](const S &s) { return formatInt(qint64(s.*stack) * (qint64(a) * s.weaponref + b)); });
}

// Shows the field's bare number, used where a text names the stack level beside the figure it
// leads to.
LabelPart value(int S::*field)
{
    return labelFigure([field](const S &s) { return formatInt(s.*field); });
}

// For figures that fit none of the patterns above, such as those with a cap, a jump at the last
// stack or a decimal factor.
LabelPart figure(std::function<QString(const S &)> f)
{
    return labelFigure(std::move(f));
}

// A chip whose tap only rebuilds the page.
ControlDescriptor rebuild(const Label &label, const SelectionRule &selection = SelectionRule::always())
{
    // Without a rule the chip is always shown as selected, which suits parts of a passive that
    // need no condition. Pass a flag rule where the look should follow the state.
    return displayChip(label, selection);
}

// A tap on this chip sets the named flag, unlike the rebuild chips, which may show a flag but do
// not change it.
ControlDescriptor flag(QStringView field, const Label &label)
{
    return flagChip(field.toString(), label);
}

// Choice chips k = 1..labels.size() with their own texts.
Row choices(QStringView field, std::initializer_list<QStringView> labels)
{
    Row row;
    int k = 0;
    // The stored number is the position in the list, counted from 1, and not the text: "0.3s" is
    // third in the amos block and stands for 3. Reordering the texts therefore changes what each
    // one stores.
    for (QStringView text : labels)
        row.push_back(choiceChip(field.toString(), ++k, {lit(text)}));
    return row;
}

// The overload for plain numbers: a whole number as second argument gives chips 1 to last, while a
// braced list of texts picks the overload above. A last of 0 gives an empty row.
Row choices(QStringView field, int last)
{
    Row row;
    for (int k = 1; k <= last; ++k)
        row.push_back(choiceChip(field.toString(), k, {labelLiteral(formatInt(k))}));
    return row;
}

// Differs from the numbered choices only in the kind of chip, so a block picks one of the two by
// how a tap should treat the stack field.
Row ratings(QStringView field, int last)
{
    Row row;
    for (int k = 1; k <= last; ++k)
        row.push_back(ratingChip(field.toString(), k, {labelLiteral(formatInt(k))}));
    return row;
}

// The Widsith's songs: rating chips with their own label and tooltip.
ControlDescriptor song(int k, const Label &label)
{
    // The songs share the field widsithbuff and differ in the number k, so the field can name only
    // one of them at a time.
    ControlDescriptor c = ratingChip(QStringLiteral("widsithbuff"), k, label);
    c.tooltip = label;
    return c;
}

// All that the tile shows for one weapon. The id serves only to build the control ids; which
// weapon the block belongs to is decided by the condition alone, so the two need not match.
struct Block {
    QString id;
    // Copied to each control of the block, so its chips appear and vanish together.
    std::function<bool(const S &)> shown;
    // The order of rows and chips is both the order on the page and the basis of the numbered ids,
    // so a chip put in front renumbers the ones after it.
    std::vector<Row> rows; // each row a wrap of its own
};

// Only the view is captured, and the comparison runs long after this call returns. The id must
// therefore be a literal or other text that lives as long as the controls.
std::function<bool(const S &)> weaponIs(QStringView id)
{
    return [id](const S &s) { return s.weapon == id; };
}

// Takes a pointer to a member of the state, so a misspelt flag fails to compile, unlike flags that
// are named by text.
std::function<bool(const S &)> flagOn(bool S::*flag)
{
    return [flag](const S &s) { return s.*flag; };
}

QString thunderSeal(const S &s)
{
    const int r = s.weaponref;
    // The top level is more than three times the first, so stackTimes cannot express it: at R = 1
    // the levels show 12, 24 and 40. The last branch takes every value other than 1 and 2.
    const int n = s.thunderingpulsestack == 1 ? 3 * r + 9 : s.thunderingpulsestack == 2 ? 6 * r + 18 : 10 * r + 30;
    return formatInt(n);
}

QString mistEmblem(const S &s)
{
    const int r = s.weaponref;
    // Built like the Thunder Seal figure, with its own jump at the top: 8, 16 and 28 at R = 1, and
    // 16, 32 and 56 at R = 5.
    const int n = s.mistsplitterstack == 1 ? 2 * r + 6 : s.mistsplitterstack == 2 ? 4 * r + 12 : 7 * r + 21;
    return formatInt(n);
}

// The factor for both hamayumi figures. They double while the full-energy flag is on, so at R = 1
// the Normal Attack figure goes from 16 to 32 and the Charged one from 12 to 24.
int hamayumiTimes(const S &s)
{
    return s.hamayumifullenergyOn ? 2 : 1;
}

// ATK from Energy Recharge, capped at 10R + 70.
QString stoveAtk(const S &s)
{
    const int r = s.weaponref;
    // Only the Energy Recharge above 100 counts, and 7R + 21 percent of it becomes ATK. At R = 1
    // that share is 28%, so an allER of 200 gives 28.
    const double a = (s.allER - 100) * (7 * r + 21) / 100;
    // At R = 1 the cap is 80: an allER of 400 would give 84 and shows 80. The chip states the same
    // cap through linear(10, 70), so the two must be changed together.
    const int most = 10 * r + 70;
    return formatOneDecimal(a < most ? a : double(most));
}

QString polarAtk(const S &s)
{
    const qint64 r = s.weaponref;
    // The fourth stack is worth more than the others and gets its own formula: at R = 1 it shows
    // 48, where the line below would give 40.
    if (s.polarstarstack == 4)
        return formatInt(12 * r + 36);
    // Counted in tenths because the worth of a stack can be half a percent: at R = 2 one stack is
    // 125 tenths, or 12.5%. No stack gives 0.
    return formatTenths((75 + 25 * r) * s.polarstarstack);
}

// The table behind the tile. Each block gives an id, a condition and its rows, and each row starts
// a new line of chips. Flags and stacks named by text must match a state field of that name, while
// &S:: names are checked by the compiler. Blocks whose passive depends on stacks pair a text chip
// that reads the stack field with a row of chips that sets it, so both must name the same field. A
// new weapon needs only a new entry here; ids and visibility are filled in when the list is put
// together.
std::vector<Block> blocks()
{
    // Used by the memoryofdust and vortex blocks, which word their shield bonus alike but bind it
    // to different flags.
    const Label shieldKey{k(u"Golden Majesty: While protected by a shield, this ATK increase effect + 100%")};
    return {
        {QStringLiteral("amos"), flagOn(&S::amospassive1On),
         {{rebuild({k(u"Strong-Willed1: Normal and Charged Attack DMG + "), linear(3, 9), lit(u"%")}),
           rebuild({k(u"Strong-Willed2: "), linear(2, 6),
                    k(u"% every 0.1s the arrow is in the air for up to 5 times.")})},
          choices(u"amosstack", {u"0.1s", u"0.2s", u"0.3s", u"0.4s", u"0.5s"})}},
        {QStringLiteral("skywardharp"), flagOn(&S::skywardharppassiveOn),
         {{rebuild({k(u"Echoing Ballad1: Crit DMG + "), linear(5, 15), lit(u"%")})},
          // A gap stands between the two chips.
          {rebuild({k(u"Echoing Ballad2: "), linear(10, 50), k(u"% chance get a 125% Physical ATK AoE DMG every "),
                    tenths(-5, 45), k(u"s")})}}},
        {QStringLiteral("prototypecrescent"), weaponIs(u"prototypecrescent"),
         {{flag(u"prototypecrescentpassiveOn",
                {k(u"Unreturning: Charged Attack hits on weak points + 10% Movement SPD & "), linear(9, 27),
                 k(u"% ATK for 10s")})}}},
        {QStringLiteral("jadecutter"), weaponIs(u"jadecutter"),
         {{rebuild({k(u"Protector's Virtue: HP +"), linear(5, 15), k(u"% & ATK + "), tenths(3, 9),
                    k(u"% of Max HP")},
                   SelectionRule::flag(QStringLiteral("jadecutterpassiveOn")))}}},
        {QStringLiteral("rust"), weaponIs(u"rust"),
         {{flag(u"rustpassiveOn",
                {k(u"Rapid Firing: Normal ATK DMG + "), linear(10, 30), k(u"% & Charged ATK DMG - 10%")})}}},
        {QStringLiteral("moonglow"), weaponIs(u"moonglow"),
         {{rebuild({k(u"Healing Bonus"), lit(u" +"), tenths(25, 75), lit(u"%/"), k(u"Normal Attack DMG"), lit(u" +"),
                    tenths(5, 5), k(u"% of Max HP")})}}},
        {QStringLiteral("thunderingpulse"), flagOn(&S::thunderingpulsepassive1On),
         {{rebuild({k(u"Rule by thunder1: ATK + "), linear(5, 15), lit(u"%")}),
           flag(u"thunderingpulsepassive2On", {k(u"Rule-by-thunder2: Normal ATK DMG +"), figure(thunderSeal),
                                               k(u"% Thunder Seal stack lv"), value(&S::thunderingpulsestack)})},
          choices(u"thunderingpulsestack", 3)}},
        {QStringLiteral("mistsplitterreforged"), flagOn(&S::mistsplitterpassive1On),
         {{rebuild({k(u"Mistsplitter's Edge1: Element DMG + "), linear(3, 9), lit(u"%")}),
           flag(u"mistsplitterpassive2On", {k(u"Mistsplitter's Edge2: Character Element DMG +"), figure(mistEmblem),
                                            k(u"% Mistsplitter's Emblem lv"), value(&S::mistsplitterstack)})},
          choices(u"mistsplitterstack", 3)}},
        {QStringLiteral("hunter"), weaponIs(u"hunter"),
         {{rebuild({k(u"All Element DMG + "), linear(3, 9), lit(u"%")}),
           flag(u"hunterpassiveOn", {k(u"Charged Attack DMG +"), linear(40, 120), k(u"% of EM")})}}},
        {QStringLiteral("haran"), weaponIs(u"haran"),
         {{rebuild({k(u"Honed Flow1: Element DMG + "), linear(3, 9), lit(u"%")}),
           rebuild({k(u"Honed Flow2: Normal Atk DMG +"), stackTimes(&S::haranstack, 5, 15), k(u"% Wavespike stack"),
                    value(&S::haranstack)})},
          ratings(u"haranstack", 2)}},
        {QStringLiteral("skywardblade"), weaponIs(u"skywardblade"),
         {{rebuild({k(u"Sky-Piercing Fang1: Crit Rate + "), linear(1, 3), k(u"%")},
                   SelectionRule::flag(QStringLiteral("skywardbladepassive1On"))),
           rebuild({k(u"Sky-Piercing Fang2: Movement/ATK SPD + 10% & Normal/Charged hit deal additional DMG equal to "),
                    linear(5, 15), k(u"% ATK for 12s after Elemental Burst")},
                   SelectionRule::flag(QStringLiteral("skywardbladepassive2On")))}}},
        {QStringLiteral("hamayumi"), weaponIs(u"hamayumi"),
         {{rebuild({k(u"Normal Attack DMG"), lit(u" +"),
                    figure([](const S &s) { return formatInt(hamayumiTimes(s) * (4 * s.weaponref + 12)); }),
                    lit(u"% &"), k(u"Charged Attack DMG"), lit(u" +"),
                    figure([](const S &s) { return formatInt(hamayumiTimes(s) * (3 * s.weaponref + 9)); }),
                    lit(u"%")}),
           flag(u"hamayumifullenergyOn", {k(u"Energy reaches 100%")})}}},
        {QStringLiteral("homa"), weaponIs(u"homa"),
         {{rebuild({k(u"Reckless Cinnabar1: HP + "), linear(5, 15), k(u"% ATK + "),
                    figure([](const S &s) { return formatOneDecimal(0.6 + s.weaponref * 0.2); }),
                    k(u"% of Max HP")}),
           flag(u"lowhpOn", {k(u"Reckless Cinnabar2: When HP is less than 50%, ATK + "),
                             figure([](const S &s) { return formatOneDecimal(0.8 + s.weaponref * 0.2); }),
                             k(u"% of Max HP")})}}},
        {QStringLiteral("amenomakageuchi"), weaponIs(u"amenomakageuchi"),
         {{rebuild({k(u"Iwakura Succession: Gain 1 Succession Seed by Elemental Skill up to 3.After Elmental Burst "
                      u"regenerates "),
                    tenths(15, 45), k(u"Energy for each Seed.")},
                   SelectionRule::flag(QStringLiteral("amenomakageuchipassiveOn")))}}},
        {QStringLiteral("theblacksword"), weaponIs(u"theblacksword"),
         {{rebuild({k(u"Justice: Normal and Charged Attacks DMG + "), linear(5, 15), lit(u"%")},
                   SelectionRule::flag(QStringLiteral("theblackswordpassiveOn")))}}},
        {QStringLiteral("whitetassel"), weaponIs(u"whitetassel"),
         {{rebuild({k(u"Normal Attack DMG"), lit(u" +"), linear(6, 18), lit(u"%")})}}},
        {QStringLiteral("thestringless"), weaponIs(u"thestringless"),
         {{rebuild({k(u"Elemental Skill DMG"), lit(u"&"), k(u"Elemental Burst DMG"), lit(u" +"), linear(6, 18),
                    lit(u"%")})}}},
        {QStringLiteral("blackclifflongsword"), weaponIs(u"blackclifflongsword"),
         {{flag(u"blackclifflongswordpassiveOn",
                {k(u"Press the Advantage: ATK + "), stackTimes(&S::blackclifflongswordstack, 3, 9), lit(u"%")})},
          choices(u"blackclifflongswordstack", 3)}},
        {QStringLiteral("widsith"), weaponIs(u"widsith"),
         {{song(1, {k(u"ATK"), lit(u" + "), linear(15, 45), lit(u"%")}),
           song(2, {k(u"DMG"), lit(u" + "), linear(12, 36), lit(u"%")}),
           song(3, {k(u"EM"), lit(u" + "), linear(60, 180)})}}},
        {QStringLiteral("kagura"), weaponIs(u"kagura"),
         {{rebuild({k(u"Elemental Skill DMG"), lit(u" + "), stackTimes(&S::kagurastack, 3, 9), lit(u"%")}),
           rebuild({k(u"DMG"), lit(u" + "), linear(3, 9), lit(u"%")},
                   SelectionRule::when([](const S &s) { return s.kagurastack == 3; }))},
          choices(u"kagurastack", 3)}},
        {QStringLiteral("engulfinglightning"), weaponIs(u"engulfinglightning"),
         {{rebuild({k(u"Timeless Dream-Eternal Stove1: ATK+"), figure(stoveAtk), k(u"% (MAX "), linear(10, 70),
                    lit(u"%)")},
                   SelectionRule::flag(QStringLiteral("engulfinglightningpassive1On"))),
           flag(u"engulfinglightningpassive2On",
                {k(u"Timeless Dream-Eternal Stove2: ER +"), linear(5, 25), k(u"% after Elemental Burst")})}}},
        {QStringLiteral("skywardspine"), weaponIs(u"skywardspine"),
         {{rebuild({k(u"Black Wing1: Crit Rate + "), linear(2, 6), k(u"% & Normal ATK SPD + 10%")},
                   SelectionRule::flag(QStringLiteral("skywardspinepassive1On"))),
           rebuild({k(u"Black Wing2: Normal/Charged hit have 50% chance to deal additional AoE DMG equal to "),
                    linear(15, 25), k(u"% ATK")},
                   SelectionRule::flag(QStringLiteral("skywardspinepassive2On")))}}},
        {QStringLiteral("catch"), weaponIs(u"catch"),
         {{rebuild({k(u"Elemental Burst Damage"), lit(u" + "), linear(4, 12), lit(u"%")})},
          {rebuild({k(u"Elemental Burst Critical Rate"), lit(u" + "), tenths(15, 45), lit(u"%")})}}},
        {QStringLiteral("deathmatch"), weaponIs(u"deathmatch"),
         {{flag(u"deathmatchpassive1On", {k(u"Gladiator1: At least 2 opponents nearby,ATK & DEF increased by "),
                                          lit(u" + "), linear(4, 12), lit(u"%")})},
          {flag(u"deathmatchpassive2On", {k(u"Gladiator2: Fewer than 2 opponents nearby,ATK increased by "),
                                          lit(u" + "), linear(6, 18), lit(u"%")})}}},
        {QStringLiteral("dragonsbane"), weaponIs(u"dragonsbane"),
         {{flag(u"dragonsbanepassiveOn",
                {k(u"Bane of Flame and Water: Increased DMG against opponents affected by Hydro or Pyro by "),
                 linear(4, 16), lit(u"%")})}}},
        {QStringLiteral("primordialjadewingedspear"), weaponIs(u"primordialjadewingedspear"),
         {{flag(u"primordialjadewingedspearpassive1On",
                {k(u"Eagle Spear of Justice1: on hit increases ATK by"), tenths(7, 25), k(u"% for 6s")})},
          choices(u"primordialjadewingedspearstack", 7),
          {rebuild({k(u"Eagle Spear of Justice2: While in maximum stacks, DMG increased by"), linear(3, 9),
                    lit(u"%")},
                   SelectionRule::flag(QStringLiteral("primordialjadewingedspearpassive2On")))}}},
        {QStringLiteral("brokenpines"), weaponIs(u"brokenpines"),
         {{rebuild({k(u"Rebel's Banner-Hymn1: ATK + "), linear(4, 12), lit(u"% ")}),
           flag(u"brokenpinespassive2On", {k(u"Rebel's Banner-Hymn2: Normal ATK SPD + "), linear(3, 9), lit(u"% & "),
                                           k(u"ATK"), lit(u" +"), linear(5, 15), lit(u"%")})}}},
        {QStringLiteral("redhorn"), weaponIs(u"redhorn"),
         {{rebuild({k(u"Gokadaiou Otogibanashi: DEF + "), linear(7, 21), lit(u"% ")}),
           rebuild({k(u"Gokadaiou Otogibanashi:Normal and Charged Attack DMG +"), linear(10, 30), k(u"% of DEF"),
                    lit(u"("),
                    figure([](const S &s) {
                        // The 10.0 keeps the division in floating point; in whole numbers 40 / 100
                        // would be 0. At R = 1 the share is 40%, so 1000 DEF shows 400.
                        return formatOneDecimal(s.alldef * ((10.0 * s.weaponref + 30) / 100));
                    }),
                    lit(u")")})}}},
        {QStringLiteral("aqua"), weaponIs(u"aqua"),
         {{inertChip({k(u"HP"), lit(u" + "), linear(4, 12), lit(u"% ")}, SelectionRule::always()),
           inertChip({k(u"DMG"), lit(u" + "), linear(5, 15), lit(u"%")}, SelectionRule::always())}}},
        {QStringLiteral("wolf"), weaponIs(u"wolf"),
         {{rebuild({k(u"Wolfish Tracker1: ATK + "), linear(5, 15), lit(u"% ")}),
           flag(u"wolfpassive2On", {k(u"Wolfish Tracker2:Party Attack +"), linear(10, 30), lit(u"%")})}}},
        {QStringLiteral("skywardpride"), weaponIs(u"skywardpride"),
         {{rebuild({k(u"Sky-ripping Dragon Spine1: DMG + "), linear(2, 6), lit(u"%")}),
           rebuild({k(u"Sky-ripping Dragon Spine2: vacuum blade DMG equal to "), linear(20, 60), k(u"% ATK")})}}},
        {QStringLiteral("skywardatlas"), weaponIs(u"skywardatlas"),
         {{rebuild({k(u"DMG"), lit(u" + "), linear(3, 9), lit(u"%")})}}},
        {QStringLiteral("memoryofdust"),
         [](const S &s) { return s.weapon == u"unforged" || s.weapon == u"memoryofdust"; },
         {{rebuild({k(u"Golden Majesty: on hit increases ATK by"), linear(1, 3), lit(u"%")})},
          ratings(u"memoryofduststack", 5),
          {flag(u"memoryofdustshieldOn", shieldKey)}}},
        {QStringLiteral("vortex"), weaponIs(u"vortex"),
         {{rebuild({k(u"Golden Majesty: on hit increases ATK by"), linear(1, 3), lit(u"%"), k(u"Shield Strength"),
                    linear(5, 15), lit(u"%")})},
          ratings(u"vortexstack", 5),
          {flag(u"vortexshieldOn", shieldKey)}}},
        {QStringLiteral("polarstar"), weaponIs(u"polarstar"),
         {{rebuild({k(u"ATK"), lit(u"+"), figure(polarAtk), lit(u"%")})},
          ratings(u"polarstarstack", 4),
          {rebuild({k(u"Elemental Skill Damage"), lit(u"&"), k(u"Elemental Burst Damage"), lit(u" +"), linear(3, 9),
                    lit(u"%")})}}},
        {QStringLiteral("lostprayer"), weaponIs(u"lostprayer"),
         {{rebuild({k(u"DMG"), lit(u"+"), stackTimes(&S::lostprayerstack, 2, 6), lit(u"%")})},
          ratings(u"lostprayerstack", 4)}},
        {QStringLiteral("whiteblind"), weaponIs(u"whiteblind"),
         {{rebuild({k(u"ATK"), lit(u"&"), k(u"DEF"), lit(u"+"),
                    figure([](const S &s) { return formatTenths((45 + 15 * qint64(s.weaponref)) * s.whiteblindstack); }),
                    lit(u"%")})},
          ratings(u"whiteblindstack", 4)}},
        {QStringLiteral("serpent"), weaponIs(u"serpent"),
         {{rebuild({k(u"Wavesplitter: (per stack)Deal DMG +"), linear(1, 5), lit(u"%")})},
          ratings(u"serpentstack", 5)}},
        {QStringLiteral("sealord"), weaponIs(u"sealord"),
         {{rebuild({k(u"Oceanic Victory:Elemental Burst DMG + "), linear(3, 9), lit(u"%")})}}},
    };
}

// Chips bound to a field keep the factory id ("flagchip:rustpassiveOn"); the
// others are numbered in their block ("displaychip:2").
QString localId(const ControlDescriptor &c, int n)
{
    // A field name identifies a chip by itself, so these ids survive when chips are added before
    // them in the block. Numbered ids do not.
    if (!c.field.isEmpty())
        return c.id;
    return familyName(c.family) + u':' + formatInt(n);
}

} // namespace

// The controls do not depend on the state at the time of the call: they hold functions that read
// whichever state they are given. One list can therefore be shared by all callers.
const std::vector<ControlDescriptor> &weaponTileControls()
{
    // Runs once, on the first call; the list then lives until the program ends, so references to
    // it stay valid.
    static const std::vector<ControlDescriptor> controls = [] {
        // The heading is added outside the loop and gets no block condition, so it does not hang
        // on the chosen weapon.
        std::vector<ControlDescriptor> out{headingControl(QStringLiteral("Weapon bonus"))};
        for (const Block &b : blocks()) {
            // Starts again for each block, so adding chips to one weapon leaves the ids of the
            // others alone.
            int n = 0;
            for (const Row &row : b.rows) {
                bool first = true;
                // Taken by value on purpose: the blocks are const here, and the copy is changed
                // and then moved into the list.
                for (ControlDescriptor c : row) {
                    // The counter moves on for bound chips too, even though their ids do not use
                    // it, so the numbers can have gaps. In the polarstar block the first chip is
                    // 1, the four ratings use up 2 to 5, and the last chip becomes
                    // "weapon/polarstar/displaychip:6".
                    c.id = QStringLiteral("weapon/") + b.id + u'/' + localId(c, ++n);
                    c.shownWhen = b.shown;
                    // Each row is a wrap of its own; the lines stand 10 apart.
                    if (std::exchange(first, false))
                        c.line = LineBreak::Start;
                    out.push_back(std::move(c));
                }
            }
        }
        return out;
    }();
    return controls;
}
