/*
 * Builds the Reaction Panel from a computed state: one mastery section listing the sources of
 * elemental mastery, then one section per entry of ReactionRows. masterySection gathers the parts
 * itself but takes the totals of its sum line from the state. reactionSection is driven by the
 * table, where member pointers name the percent, the mastery term and the set flags of a reaction.
 * Both put a part into the legend and the bar row under the same key.
 */
#include "main_screen/panels/reactionpanel.h"

#include "core/format/format.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "core/state/tables.h"
#include "main_screen/stats/statkeys.h"

#include <array>

namespace {

using S = MyHomePageState;

QString col(Swatch sw, int shade = 500)
{
    return swatchColor(sw, shade);
}

// Mastery sources, under the conditions of the stat pass so the bars add up
// to allEM.
StatSection masterySection(const S &s, const Translations &tr)
{
    StatSection out;
    out.key = QStringLiteral("em");
    // The first bar row must exist before add runs, which appends to barRows.back().
    out.barRows.emplace_back();
    auto add = [&](bool shown, const QString &key, const QString &labelKey, const QString &text,
                   const QString &colour, double value) {
        if (!shown)
            return;
        out.legend.push_back({key, buildStatRow(colour, tr.tr(labelKey), text)});
        // A negative manual mastery takes away; it has no length to draw.
        if (value >= 0)
            out.barRows.back().push_back({key, BarKind::Solid, buildstatbar(s, colour, value)});
    };
    auto add_int = [&](bool shown, const QString &key, const QString &labelKey, const QString &colour, int value) {
        add(shown, key, labelKey, formatInt(value), colour, value);
    };

    const QString &cc = s.currentcharacter;
    // A level off the table's breakpoints has no entry: the row shows 0.
    const bool listed = S::ascensionemtable.find(cc) != S::ascensionemtable.end();
    add_int(listed, u"base"_qs, u"baseEM"_qs, col(Swatch::Red),
            lookup(S::ascensionemtable, cc, characterLevelKeyFor(s.level)).value_or(0));
    add_int(s.weaponEM != 0, u"weapon"_qs, u"weapon"_qs, col(Swatch::Blue), s.weaponEM);
    add_int(s.stat1EMOn, u"a1sub"_qs, u"a1"_qs, col(Swatch::Yellow, 700), s.stat1EM);
    add_int(s.stat2EMOn, u"a2sub"_qs, u"a2"_qs, col(Swatch::Pink, 700), s.stat2EM);
    add_int(s.artifact3mainstatcat == MainStatCategory::EM, u"a3main"_qs, u"a3"_qs, col(Swatch::BlueGrey), s.a3EM);
    add_int(s.stat3EMOn, u"a3sub"_qs, u"a3"_qs, col(Swatch::BlueGrey, 300), s.stat3EM);
    add_int(s.artifact4mainstatcat == MainStatCategory::EM, u"a4main"_qs, u"a4"_qs, col(Swatch::Purple), s.a4EM);
    add_int(s.stat4EMOn, u"a4sub"_qs, u"a4"_qs, col(Swatch::Purple, 300), s.stat4EM);
    add_int(s.artifact5mainstatcat == MainStatCategory::EM, u"a5main"_qs, u"a5"_qs, col(Swatch::Teal), s.a5EM);
    add_int(s.stat5EMOn, u"a5sub"_qs, u"a5"_qs, col(Swatch::Teal, 300), s.stat5EM);
    add_int(s.troupe2pc, u"troupe2"_qs, u"Troupe's Dawnlight 2 set"_qs, col(Swatch::DeepOrange, 300), 80);
    // Only buff value 3 gives mastery: 240 at refinement 1, 480 at refinement 5.
    add_int(s.weapon == u"widsith" && s.widsithbuff == 3, u"widsith"_qs, u"The Widsith"_qs, col(Swatch::Grey),
            60 * s.weaponref + 180);
    // Goes through add rather than add_int because this amount is printed with one decimal.
    add(s.manualEMOn, u"manual"_qs, u"Manual"_qs, formatOneDecimal(s.manualEM), col(Swatch::Red, 300), s.manualEM);
    // 100 points at refinement 1 and 25 more for each further one.
    add_int(s.elegyfortheendbuffOn, u"elegy"_qs, u"Elegy for the End"_qs, col(Swatch::Blue, 600),
            25 * s.elegyfortheendref + 75);
    add_int(cc == u"tighnari" && s.keensightOn, u"keensight"_qs, u"Keen Sight"_qs, col(Swatch::Green, 700), 50);
    add_int(cc == u"tighnari" && s.tighnaric4p1On, u"tighnaric4p1"_qs, u"Tighnari(Constellation4-1)"_qs,
            col(Swatch::LightGreen, 700), 60);
    add_int(cc == u"tighnari" && s.tighnaric4p2On, u"tighnaric4p2"_qs, u"Tighnari(Constellation4-2)"_qs,
            col(Swatch::LightGreen, 900), 60);
    // The base 50 can grow to 70, 80 or 100, as the two follow-up flags count independently.
    add_int(s.dendro2On, u"dendro2"_qs, u"2 Dendro"_qs, col(Swatch::Green),
            50 + (s.dendro2p1On ? 20 : 0) + (s.dendro2p2On ? 30 : 0));
    add_int(s.glideddream2pc, u"glided2"_qs, u"glided2"_qs, col(Swatch::BlueGrey, 600), 80);
    // The count lowers this part: 0 gives 150, 1 gives 100 and 3 gives 0, which still leaves a
    // legend entry.
    add_int(s.glideddream4pc, u"glided4"_qs, u"glided4"_qs, col(Swatch::BlueGrey, 800),
            (3 - s.glideddream4pccount) * 50);

    // The totals are the stored ones, not a sum of the rows above, so a source missing here would
    // leave the bars short without changing this line.
    out.sumLine = tr.tr(u"Elemental Mastery"_qs) + u':' + formatInt(s.lvlEM) + u" + "_qs +
                  formatOneDecimal(s.bonusEM) + u" = "_qs + formatOneDecimal(s.allEM);
    return out;
}

// A set bonus of a reaction: its legend text and its points.
struct SetBonus {
    const char16_t *key;
    bool S::*flag;
    int points;
};

// One flag can be worth different points by reaction, so each pairing has its own constant: the
// witch set counts 15 for vaporize and melt but 40 for overloaded and burgeon.
constexpr SetBonus Witch15{u"Crimson Witch of Flames 4 Set", &S::witch4pc, 15};
constexpr SetBonus Witch40{u"Crimson Witch of Flames 4 Set", &S::witch4pc, 40};
constexpr SetBonus Thunder20{u"Thundering Fury 4 Set", &S::thunderbird4pc, 20};
constexpr SetBonus Thunder40{u"Thundering Fury 4 Set", &S::thunderbird4pc, 40};

struct ReactionRow {
    const char16_t *key;
    const char16_t *headerKey;
    double S::*percent;
    // Held as a fraction; reactionSection multiplies it by 100 to get percentage points.
    double S::*emTerm;
    // At most two bonuses; unused slots are null and are skipped.
    std::array<const SetBonus *, 2> sets;
};

// Table order is display order. The same mastery term serves several reactions, such as
// basicmeltpercent for both vaporize and melt.
const std::array<ReactionRow, 12> ReactionRows{{
    {u"vaporize", u"Vaporize Damage Plus", &S::vaporizeDMGpercent, &S::basicmeltpercent, {&Witch15, nullptr}},
    {u"melt", u"Melt Damage Plus", &S::meltDMGpercent, &S::basicmeltpercent, {&Witch15, nullptr}},
    {u"aggravate", u"Aggravate Damage Plus", &S::aggravateDMGpercent, &S::basicquikenpercent,
     {&Thunder20, nullptr}},
    {u"spread", u"Spread Damage Plus", &S::spreadDMGpercent, &S::basicquikenpercent, {nullptr, nullptr}},
    {u"superconduct", u"Superconduct Damage Plus", &S::superconductDMGpercent, &S::basicsuperconductpercent,
     {&Thunder40, nullptr}},
    {u"overloaded", u"Overloaded Damage Plus", &S::overloadDMGpercent, &S::basicsuperconductpercent,
     {&Thunder40, &Witch40}},
    {u"bloom", u"Bloom Damage Plus", &S::bloomDMGpercent, &S::basicsuperconductpercent, {nullptr, nullptr}},
    {u"hyperbloom", u"Hyperbloom Damage Plus", &S::hyperbloomDMGpercent, &S::basicsuperconductpercent,
     {&Thunder40, nullptr}},
    {u"burgeon", u"Burgeon Damage Plus", &S::burgeonDMGpercent, &S::basicsuperconductpercent, {&Witch40, nullptr}},
    {u"electrocharged", u"Electro-Charge Damage Plus", &S::electrochargedDMGpercent, &S::basicsuperconductpercent,
     {&Thunder40, nullptr}},
    {u"shattered", u"Shattered Damage Plus", &S::shatteredDMGpercent, &S::basicsuperconductpercent,
     {nullptr, nullptr}},
    {u"swirl", u"Swirl Damage Plus", &S::swirlDMGpercent, &S::basicsuperconductpercent, {nullptr, nullptr}},
}};

// Comparing member pointers tells the sets apart, so Witch15 and Witch40 share a colour; any other
// flag would get the purple one.
QString setColour(const SetBonus &set)
{
    return set.flag == &S::witch4pc ? col(Swatch::Red, 700) : col(Swatch::DeepPurple, 300);
}

StatSection reactionSection(const S &s, const Translations &tr, const ReactionRow &block)
{
    StatSection out;
    out.key = QString::fromUtf16(block.key);
    out.barRows.emplace_back();
    // 100 stands for no bonus, so 137.5 prints as 37.5% and 100 prints nothing.
    const double percent = s.*block.percent;
    if (percent > 100)
        out.sumLine = tr.tr(QString::fromUtf16(block.headerKey)) + u':' + formatOneDecimal(percent - 100) + u'%';
    // A segment is 0.4 px per percentage point: the points over 5 at 2 px each.
    if (s.allEM != 0) {
        // A stored 0.5 becomes 50 points and a bar value of 10, which is 20 px long.
        const double term = s.*block.emTerm * 100;
        const QString colour = col(Swatch::Green, 400);
        out.legend.push_back({u"em"_qs, buildStatRow(colour, tr.tr(u"EM"_qs), formatOneDecimal(term))});
        out.barRows.back().push_back({u"em"_qs, BarKind::Solid, buildstatbarpercent(colour, term / 5)});
    }
    for (const SetBonus *set : block.sets) {
        // The null test must come first, as the flag is read through the pointer.
        if (!set || !(s.*(set->flag)))
            continue;
        // The points are not part of the key, so both witch constants give witch4; a row must not
        // list two bonuses of the same flag.
        const QString key = set->flag == &S::witch4pc ? u"witch4"_qs : u"thunderbird4"_qs;
        out.legend.push_back(
            {key, buildStatRow(setColour(*set), tr.tr(QString::fromUtf16(set->key)), formatInt(set->points))});
        out.barRows.back().push_back({key, BarKind::Solid, buildstatbarpercent(setColour(*set), set->points / 5.0)});
    }
    return out;
}

} // namespace

StatPanel reactionPanel(const MyHomePageState &s, const Translations &tr)
{
    StatPanel panel;
    panel.title = tr.tr(QStringLiteral("Reaction Panel"));
    panel.sections.push_back(masterySection(s, tr));
    for (const ReactionRow &block : ReactionRows)
        panel.sections.push_back(reactionSection(s, tr, block));
    return panel;
}
