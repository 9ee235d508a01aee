/*
 * Builds the list of control descriptors for the party-buff tile once and hands out a reference to
 * it. Small helpers turn field names and label keys into chips, number drop-downs and digit
 * fields; the grouping helpers then set the line-break hints that decide which controls share a
 * line. Nothing from the state is stored in the list: the refinement figures and the Raiden
 * visibility test are functions that take the state as an argument. Ids get their prefix in a
 * single pass at the end, once the list is complete.
 */
#include "main_screen/panels/usualbuffstile.h"

#include "core/format/format.h"
#include "core/state/state.h"
#include "main_screen/characters/charactertile.h"

namespace {

using S = MyHomePageState;

LabelPart key(const char *k)
{
    return labelKey(QString::fromUtf8(k));
}

// Punctuation and amounts go through here and names through key(), so "2 Pyro: ATK + 25%" is four
// parts, two keys and two literals.
LabelPart lit(const char *text)
{
    return labelLiteral(QString::fromUtf8(text));
}

ControlDescriptor chip(const char *field, const Label &label)
{
    return flagChip(QString::fromUtf8(field), label);
}

// The whole label is a single key here, figures included, so changing one digit of "Tenacity4: ATK
// +20%" changes the key.
ControlDescriptor chip(const char *field, const char *labelKeyText)
{
    return chip(field, {key(labelKeyText)});
}

// The panel's drop-downs hold numbers of one or two digits: a box this wide
// leaves a phone's line room for a chip beside one.
constexpr int kNumberBoxWidth = 80;

ControlDescriptor numberDropDown(const char *field, int last, const Label &label)
{
    ControlDescriptor d = intDropDown(QString::fromUtf8(field), numberItems(1, last), label);
    d.width = kNumberBoxWidth;
    return d;
}

// A team-mate's talent level: "<key>:" before a drop-down of 1 to 13 (a build
// record may bring 14 or 15, which the pass still reads).
ControlDescriptor talentLevel(const char *field, const char *labelKeyText)
{
    return numberDropDown(field, 13, {key(labelKeyText), lit(":")});
}

// A team-mate's base value, digits only.
ControlDescriptor baseValue(const char *field, int maxDigits, const char *labelKeyText)
{
    const QString f = QString::fromUtf8(field);
    // The second name is derived from the field, for example "bennetbasicatk" gives
    // "bennetbasicatkcontroller", so renaming a field changes both.
    return numberField(f, f + QStringLiteral("controller"), maxDigits, {key(labelKeyText), lit(":")});
}

ControlDescriptor refinement(const char *field)
{
    return numberDropDown(field, 5, {key("Refinement"), lit(":")});
}

// The function pointer is copied into the lambda and called with the state passed in, so the
// figure is worked out when the label is evaluated, not when the list is built.
LabelPart number(int (*of)(const S &))
{
    return labelFigure([of](const S &s) { return formatInt(of(s)); });
}

// The weapon chips' numbers follow the refinement of their own drop-down.
int elegyEm(const S &s) { return 25 * s.elegyfortheendref + 75; }
// Both Elegy formulas repeat those of computeEM and computeATK, so they have to change together.
// Refinement 1 shows EM +100 and ATK +20%, refinement 5 shows +200 and +40%. With Freedom-Sworn
// also on, each chip still shows its own ATK figure although computeATK counts only the larger.
int elegyAtk(const S &s) { return 5 * s.elegyfortheendref + 15; }
// Refinement 1 gives 16 and refinement 5 gives 32.
int freedomAttacks(const S &s) { return 4 * s.freedomswornref + 12; }
int freedomAtk(const S &s) { return 5 * s.freedomswornref + 15; }

// Must run exactly once per control, since a second pass would put the prefix in front twice.
void prefixIds(std::vector<ControlDescriptor> &controls)
{
    for (ControlDescriptor &c : controls)
        c.id = QStringLiteral("usualBuffs/") + c.id;
}

// The level a chip's effect takes: it never wraps away from that chip, or it
// would read as the level of whatever ends the line above.
ControlDescriptor besideChip(ControlDescriptor level)
{
    level.line = LineBreak::Beside;
    return level;
}

// A team-mate's controls as one centred wrapping line.
std::vector<ControlDescriptor> group(std::vector<ControlDescriptor> controls)
{
    // Controls already marked Beside keep that mark, which ties a level to the chip before it; the
    // others may wrap freely within the line.
    for (ControlDescriptor &c : controls)
        if (c.line != LineBreak::Beside)
            c.line = LineBreak::Join;
    // front() needs at least one control, so an empty group is not allowed. Start replaces
    // whatever the loop left on the first control.
    controls.front().line = LineBreak::Start;
    controls.front().align = LineAlign::Center;
    return controls;
}

// A weapon chip with its refinement drop-down beside it (below it once the
// line wraps on a narrow screen).
std::vector<ControlDescriptor> withRefinement(ControlDescriptor chip, const char *refField)
{
    chip.line = LineBreak::Start;
    ControlDescriptor ref = refinement(refField);
    ref.line = LineBreak::Join;
    return {chip, ref};
}

// The two vectors must be different objects, because inserting a vector's own range into itself is
// undefined.
void append(std::vector<ControlDescriptor> &out, const std::vector<ControlDescriptor> &more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

const std::vector<ControlDescriptor> &usualBuffsControls()
{
    // The lambda runs on the first call only; later calls return the same vector, so references to
    // it stay valid while the program runs.
    static const std::vector<ControlDescriptor> controls = [] {
        // Built ahead of the list because both controls need the same visibility test, which has
        // to be set before group() receives its copies.
        ControlDescriptor raidenChip = chip("raideneOn", "Raiden(skill)");
        ControlDescriptor raidenLevel = besideChip(talentLevel("raidenelv", "Raiden skill lv"));
        // Her own skill already counts while she is current; the values stay.
        for (ControlDescriptor *c : {&raidenChip, &raidenLevel})
            c->shownWhen = [](const S &s) { return s.currentcharacter != u"raiden"; };

        // The +20 and +30 Dendro chips add nothing on their own: computeEM reads them only while
        // dendro2On is set, so all three together give 100 EM.
        std::vector<ControlDescriptor> out{
            headingControl(QStringLiteral("Elemental Resonance")),
            chip("pyro2On", {key("2 Pyro"), lit(": "), key("ATK"), lit(" + 25%")}),
            chip("hydro2On", {key("2 Hydro"), lit(": "), key("HP"), lit(" + 25%")}),
            chip("cryo2On", {key("2 Cryo"), lit(": "), key("Crit Rate"), lit(" +15%")}),
            chip("geo2On", {key("2 Geo"), lit(": "), key("DMG"), lit(" +15% "), key("Enemy GEO res"), lit(" -20%")}),
            chip("dendro2On", {key("2 Dendro"), lit(": "), key("EM"), lit(" + 50")}),
            chip("dendro2p1On", {key("2 Dendro"), lit(": "), key("EM"), lit(" + 20")}),
            chip("dendro2p2On", {key("2 Dendro"), lit(": "), key("EM"), lit(" + 30")}),

            headingControl(QStringLiteral("Character Buffs")),
            chip("zhonglieOn", "Zhongli(skill):Enemy All res - 20%"),
            chip("vsetOn", "Viridescent Venerer:Enemy Pyro/Electro/Hydro/Cryo res - 40%"),
            chip("deepwood4On", "Deepwood Memories:Enemy Dendro res - 30%"),
            chip("superconductOn", "Superconduct:Enemy Physical res - 40%"),
            chip("tena4pOn", "Tenacity4: ATK +20%"),
            chip("nob4pOn", "Noblesse Oblige 4: ATK +20%"),
        };
        // In computeATK the C1 chip, the base ATK and the burst level count only while bennetqOn
        // is set.
        append(out, group({
                        chip("bennetqOn", "Bennet(burst)"),
                        chip("bennetc1On", "Bennet(C1)"),
                        baseValue("bennetbasicatk", 3, "Bennet Basic atk"),
                        talentLevel("bennetqlv", "Bennet Burst lv"),
                    }));
        append(out, group({
                        chip("kujoeOn", "Kujo(skill)"),
                        baseValue("kujobasicatk", 3, "Kujo Basic atk"),
                        talentLevel("kujoelv", "Kujo Skill lv"),
                    }));
        append(out, group({chip("kazuhatOn", "Kazuha(talent)"), baseValue("kazuhaem", 4, "Kazuha EM")}));
        append(out, group({chip("monaqOn", "Mona(burst)"), besideChip(talentLevel("monaqlv", "Mona Burst lv"))}));
        append(out, group({raidenChip, raidenLevel}));
        // The level matters to computeDEF only through goroue1On, which looks up a flat amount by
        // it; goroutalentOn adds 25 % of base DEF whatever the level.
        append(out, group({
                        chip("goroue1On", "Gorou(skill:1 geo)"),
                        chip("goroue3On", "Gorou(skill:3 geo)"),
                        chip("goroutalentOn", "Gorou(talent)"),
                        talentLevel("gorouelv", "Gorou skill lv"),
                    }));
        append(out, group({
                        chip("yunjinqOn", "Yun Jin(burst)"),
                        chip("yunjinc2On", "Yun Jin(Constellation2)"),
                        baseValue("yunjindef", 4, "Yun Jin def"),
                        talentLevel("yunjinqlv", "Yun Jin Burst lv"),
                        numberDropDown("yunjinpartynum", 4, {key("Party Elemental Types"), lit(":")}),
                    }));
        // The skill level serves both the press and the hold chip, so it may wrap freely, while
        // the burst level belongs to one chip and is tied to it.
        append(out, group({
                        chip("shenheepressOn", "Shenhe(skill:press)"),
                        chip("shenheeholdOn", "Shenhe(skill:hold)"),
                        baseValue("shenheatk", 4, "Shenhe atk"),
                        talentLevel("shenheelv", "Shenhe Skill lv"),
                        chip("shenheqOn", "Shenhe(burst)"),
                        besideChip(talentLevel("shenheqlv", "Shenhe Burst lv")),
                    }));
        out.push_back(headingControl(QStringLiteral("Weapon Buffs")));
        out.push_back(chip("dragonslayerOn", "Thrilling Tales of Dragon Slayers(R5): ATK +48%"));
        append(out, withRefinement(chip("elegyfortheendbuffOn",
                                        {key("Elegy for the End"), lit(": "), key("EM"), lit(" +"), number(elegyEm),
                                         lit(" "), key("ATK"), lit(" +"), number(elegyAtk), lit("%")}),
                                   "elegyfortheendref"));
        append(out, withRefinement(chip("freedomswornbuffOn",
                                        {key("Freedom-Sworn"), lit(": "),
                                         key("Normal Attack/Charged Attack/Plunge Attack"), lit(" +"),
                                         number(freedomAttacks), lit("% "), key("ATK"), lit(" +"),
                                         number(freedomAtk), lit("%")}),
                                   "freedomswornref"));
        // Has to follow the last append: a control added after this would keep its bare id.
        prefixIds(out);
        return out;
    }();
    return controls;
}
