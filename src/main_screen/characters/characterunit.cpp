/*
 * Turns a unit's tables into numbers and panel entries. computeMultipliers() writes talent values
 * into the state; computeDamage() then reads them, passing each attack row through hitParts() and
 * hitValue() and storing a triple in the state. damageRows() comes last and only reads:
 * PanelBuilder walks the declared items and picks up the stored triples. The tables hold member
 * pointers instead of values, so a const unit can serve a changing state.
 */
#include "main_screen/characters/characterunit.h"

#include "core/data/talents.h"
#include "core/format/format.h"
#include "core/i18n/localization.h"
#include "main_screen/stats/statkeys.h"

namespace {

using S = MyHomePageState;

int levelOf(const S &s, TalentLevel level)
{
    switch (level) {
    case TalentLevel::NormalAttack: return s.normalatklv;
    case TalentLevel::Skill: return s.eskilllv;
    case TalentLevel::Burst: return s.eburstlv;
    }
    return s.normalatklv;
}

double statOf(const S &s, Stat stat)
{
    switch (stat) {
    case Stat::Atk: return s.allatk;
    case Stat::Def: return s.alldef;
    case Stat::HP: return s.allHP;
    case Stat::EM: return s.allEM;
    }
    return 0.0;
}

double addendOf(const S &s, Addend addend, CritMode mode, EchoesShares shares)
{
    switch (addend) {
    case Addend::None: return 0.0;
    case Addend::Quill: return quillAddend(s);
    case Addend::Hunter: return hunterAddend(s);
    case Addend::Echoes: return echoesAddend(s, mode, shares);
    case Addend::YunJin: return yunjinAddend(s);
    case Addend::Redhorn: return redhornAddend(s);
    case Addend::Moonglow: return moonglowAddend(s);
    case Addend::Aggravate: return aggravateAddend(s);
    case Addend::Spread: return spreadAddend(s);
    }
    return 0.0;
}

} // namespace

// A count above 6 is cut to 6, and 0 or less leaves just the three plunge rows. With hits = 5 the
// result has 5 + 3 = 8 rows.
std::vector<MultiplierRow> hitAndPlungeMultipliers(int hits)
{
    static constexpr double S::*fields[] = {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent,
                                            &S::hit4dmgpercent, &S::hit5dmgpercent, &S::hit6dmgpercent};
    static constexpr QStringView keys[] = {u"1hitDMG", u"2hitDMG", u"3hitDMG", u"4hitDMG", u"5hitDMG", u"6hitDMG"};
    std::vector<MultiplierRow> rows;
    for (int i = 0; i < hits && i < 6; ++i)
        rows.push_back({fields[i], keys[i], TalentLevel::NormalAttack});
    rows.push_back({&S::plungedmgpercent, u"PlungeDMG", TalentLevel::NormalAttack});
    rows.push_back({&S::lplungedmgpercent, u"LPlungeDMG", TalentLevel::NormalAttack});
    rows.push_back({&S::hplungedmgpercent, u"HPlungeDMG", TalentLevel::NormalAttack});
    return rows;
}

// Sets the three parts together, so a hook that changes the element cannot leave the old element's
// bonus or resistance behind. It does not touch base or kindBonus.
void useElement(const MyHomePageState &s, HitParts &parts, Element element)
{
    parts.element = element;
    parts.elementBonus = elementBonus(s, element);
    parts.resistance = resMultiplier(s, element);
}

// The four bonuses are summed into one factor, so 50 and 20 percent give 1.7, not 1.5 x 1.2. With
// base 1000, bonus 1.5, defFactor 0.5 and resistance 0.9, nc is 675; at 100 critDamage c is 1350,
// and at a critRate of 50 exp is 675 x 1.5 = 1012.5.
double hitValue(const HitParts &p, CritMode mode)
{
    const double bonus = 1 + p.elementBonus / 100 + p.kindBonus / 100 + p.generalBonus / 100 + p.extraBonus / 100;
    switch (mode) {
    case CritMode::NC:
        return p.base * bonus * p.defFactor * p.resistance;
    case CritMode::C:
        return p.base * (1 + p.critDamage / 100) * bonus * p.defFactor * p.resistance;
    case CritMode::Exp:
        // The one rule of every expectation, generic attacks and procs alike.
        return p.base * bonus * p.defFactor * p.resistance * (1 + p.critDamage / 100 * clampCritRate(p.critRate) / 100);
    }
    return 0.0;
}

HitParts hitParts(const MyHomePageState &s, const AttackRow &row, CritMode mode)
{
    HitParts p;
    p.kind = row.kind;
    useElement(s, p, row.element);
    p.kindBonus = kindBonus(s, row.kind);
    p.generalBonus = s.bonusDMGpercent;
    p.defFactor = defFactor(s);
    p.critDamage = s.allCD;
    p.critRate = row.critRate == CritRate::AllPlusBurst ? s.allCR + s.burstCR : s.allCR;
    // A scaling hook replaces the whole term, and multiplier is then not dereferenced. Otherwise a
    // stat of 2000 at 150 percent gives 3000.
    p.base = row.scaling ? row.scaling(s) : statOf(s, row.stat) * (s.*row.multiplier) / 100;
    // Added before hitValue() applies its factors, so a flat amount is multiplied by bonus,
    // defence and resistance like the rest of the base.
    for (Addend a : row.addends)
        if (a != Addend::None)
            p.base += addendOf(s, a, mode, row.echoes);
    // Last, so the hook sees the finished base and whatever it sets is final.
    if (row.adjust)
        row.adjust(s, mode, p);
    return p;
}

// The parts are laid out anew for each version because the Echoes addend and the adjust hook are
// given the mode; one shared HitParts would carry one version's amounts into the others.
DamageTriple attackTriple(const MyHomePageState &s, const AttackRow &row)
{
    DamageTriple t;
    t.nc = hitValue(hitParts(s, row, CritMode::NC), CritMode::NC);
    t.exp = hitValue(hitParts(s, row, CritMode::Exp), CritMode::Exp);
    t.c = hitValue(hitParts(s, row, CritMode::C), CritMode::C);
    return t;
}

DamageTriple operator+(const DamageTriple &a, const DamageTriple &b)
{
    return {a.nc + b.nc, a.exp + b.exp, a.c + b.c};
}

DamageTriple operator*(const DamageTriple &t, double factor)
{
    return {t.nc * factor, t.exp * factor, t.c * factor};
}

// ---- Panel declarations ----

PanelItem PanelItem::withLabelColour(const QString &colour) &&
{
    labelColour = colour;
    return std::move(*this);
}

PanelItem PanelItem::withShades(Shades (*f)(const MyHomePageState &)) &&
{
    shadesOf = f;
    return std::move(*this);
}

PanelItem PanelItem::shownOnlyWhen(std::function<bool(const MyHomePageState &)> condition) &&
{
    // Replaces an earlier condition; two calls do not combine.
    shownWhen = std::move(condition);
    return std::move(*this);
}

PanelItem damageRow(const Label &label, Shades shades, DamageTriple MyHomePageState::*values)
{
    PanelItem item;
    item.label = label;
    item.shades = shades;
    item.values = values;
    return item;
}

PanelItem damageRow(const Label &label, Shades shades, DamageTriple (*values)(const MyHomePageState &))
{
    PanelItem item;
    item.label = label;
    item.shades = shades;
    item.valuesOf = values;
    return item;
}

// The title keeps its label, shades, values and condition, so hiding the title hides the children
// with it.
PanelItem tile(PanelItem title, std::vector<PanelItem> children)
{
    title.kind = PanelItem::Kind::Tile;
    title.children = std::move(children);
    return title;
}

// titleRows must not be empty, since the first row becomes the tile itself and the others move to
// titleBelow.
PanelItem tile(std::vector<PanelItem> titleRows, std::vector<PanelItem> children)
{
    Q_ASSERT(!titleRows.empty());
    PanelItem first = std::move(titleRows.front());
    first.titleBelow.assign(std::make_move_iterator(titleRows.begin() + 1),
                            std::make_move_iterator(titleRows.end()));
    return tile(std::move(first), std::move(children));
}

// Label and values stay unset here; PanelBuilder::reaction() supplies both from the state and the
// enclosing tile.
PanelItem reactionRow(Reaction reaction, double times, Shades shades)
{
    PanelItem item;
    item.kind = PanelItem::Kind::Reaction;
    item.reaction = reaction;
    item.times = times;
    item.shades = shades;
    item.labelColour = swatchColor(Swatch::Red);
    return item;
}

// barDivisor must not be 0 when barValue is given, as the bar length is their quotient.
PanelItem textLine(const Label &label, double (*barValue)(const MyHomePageState &), double barDivisor,
                   const QString &barColour)
{
    PanelItem item;
    item.kind = PanelItem::Kind::Text;
    item.label = label;
    item.barValue = barValue;
    item.barDivisor = barDivisor;
    item.barColour = barColour;
    return item;
}

PanelItem gap()
{
    PanelItem item;
    item.kind = PanelItem::Kind::Gap;
    return item;
}

// Holds a pointer to the field, not its value, so the figure is read from the state handed over
// when the label is composed.
LabelPart figureOf(double MyHomePageState::*field)
{
    return labelFigure([field](const MyHomePageState &s) { return formatShortest(s.*field); });
}

Label keyLabel(const QString &key)
{
    return {labelKey(key)};
}

Label multiplierLabel(const QString &key, double MyHomePageState::*field, const QString &closing)
{
    return {labelKey(key), labelLiteral(QStringLiteral(":(")), figureOf(field), labelLiteral(closing)};
}

// ---- The unit ----

void CharacterUnit::computeMultipliers(MyHomePageState &s) const
{
    for (const MultiplierRow &m : multipliers) {
        const int level = talentLevelKeyFor(levelOf(s, m.level));
        const std::optional<double> value = m.talentKeyOf ? talentValue(key, m.talentKeyOf(s), level)
                                                          : talentValue(key, m.talentKey, level);
        // A missing talent value writes 0, so a figure left from an earlier run does not stay in
        // the field.
        s.*m.field = value.value_or(0.0);
    }
}

void CharacterUnit::computeDamage(MyHomePageState &s) const
{
    for (const AttackRow &a : attacks)
        s.*a.result = attackTriple(s, a);
    if (after)
        after(s);
}

OptionControls CharacterUnit::optionControls() const
{
    const QString k = key;
    const auto own = [&k](const std::vector<ControlDescriptor> &controls) {
        std::vector<ControlDescriptor> out;
        out.reserve(controls.size());
        // Works on copies, so the unit's own tables keep their plain ids and conditions, and a
        // second call does not prefix twice.
        for (ControlDescriptor c : controls) {
            c.id = k + u'/' + c.id;
            // The original condition is moved out before shownWhen is replaced, and the new one
            // wraps it. k and also are captured by value because the descriptors outlive this
            // call. The key is compared first, so the unit's own condition runs only while its
            // character is current.
            auto also = std::move(c.shownWhen);
            c.shownWhen = [k, also](const MyHomePageState &s) {
                return s.currentcharacter == k && (!also || also(s));
            };
            out.push_back(std::move(c));
        }
        return out;
    };
    return {own(talentControls), own(constellationControls)};
}

namespace {

struct PanelBuilder {
    const S &s;
    Translate tr;

    DamageRow row(const PanelItem &item, const DamageTriple &values) const
    {
        const Shades sh = item.shadesOf ? item.shadesOf(s) : item.shades;
        return {composeLabel(item.label, s, tr), item.labelColour, swatchColor(sh.swatch, sh.nc),
                swatchColor(sh.swatch, sh.exp), swatchColor(sh.swatch, sh.c), values};
    }

    DamageTriple valuesOf(const PanelItem &item) const
    {
        if (item.valuesOf)
            return item.valuesOf(s);
        if (item.values)
            return s.*item.values;
        return {};
    }

    // Scales the title's finished triple, so crit and bonuses are already inside. With times 1.5
    // and meltDMGpercent 120 the factor is 180 percent: a title nc of 1000 becomes 1800.
    PanelEntry reaction(const PanelItem &item, const DamageTriple &title) const
    {
        const bool melt = item.reaction == Reaction::Melt;
        const double percent = melt ? s.meltDMGpercent : s.vaporizeDMGpercent;
        const double t = item.times;
        const DamageTriple v{title.nc * t * percent / 100, title.exp * t * percent / 100,
                             title.c * t * percent / 100};
        PanelEntry e;
        e.kind = PanelEntry::Kind::Row;
        e.row = row(item, v);
        e.row.label = tr(melt ? QStringLiteral("Melt") : QStringLiteral("Vaporize")) +
                      QStringLiteral(":(") + formatOneDecimal(t * percent) + QStringLiteral("%)");
        return e;
    }

    // Keys come from the declaration's positions, so a row that appears or
    // disappears leaves its neighbours' keys alone.
    void build(const std::vector<PanelItem> &items, const QString &prefix, const DamageTriple *title,
               std::vector<PanelEntry> &out) const
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const PanelItem &item = items[i];
            if (item.shownWhen && !item.shownWhen(s))
                continue;
            const QString key = prefix + QString::number(i);
            PanelEntry e;
            switch (item.kind) {
            case PanelItem::Kind::Row:
                e.row = row(item, valuesOf(item));
                break;
            case PanelItem::Kind::Reaction:
                // At the top level of a panel there is no title, and the reaction scales a default
                // triple.
                e = reaction(item, title ? *title : DamageTriple{});
                break;
            case PanelItem::Kind::Tile: {
                e.kind = PanelEntry::Kind::Tile;
                const DamageTriple values = valuesOf(item);
                e.row = row(item, values);
                for (const PanelItem &more : item.titleBelow)
                    e.titleBelow.push_back(row(more, valuesOf(more)));
                // Reactions among the children scale this tile's values, not those of an outer
                // tile. The third child of item 0 gets a key ending in 0.2.
                build(item.children, key + u'.', &values, e.children);
                break;
            }
            case PanelItem::Kind::Text:
                e.kind = PanelEntry::Kind::Text;
                e.text = composeLabel(item.label, s, tr);
                e.barLength = item.barValue ? item.barValue(s) / item.barDivisor : 0.0;
                e.barColour = item.barColour;
                break;
            case PanelItem::Kind::Gap:
                e.kind = PanelEntry::Kind::Gap;
                break;
            }
            // Set after the switch because the reaction case replaces the whole entry.
            e.key = key;
            out.push_back(std::move(e));
        }
    }
};

} // namespace

// Reads the state without checking currentcharacter, so the caller chooses the unit that belongs
// to it. Run it after computeDamage(), or the rows show older triples.
CharacterPanels CharacterUnit::damageRows(const MyHomePageState &s, const Translations &tr) const
{
    const PanelBuilder b{s, [&tr](const QString &k) { return tr.tr(k); }};
    CharacterPanels panels;
    b.build(normalPanel, key + QStringLiteral("/normal/"), nullptr, panels.normal);
    b.build(skillPanel, key + QStringLiteral("/skill/"), nullptr, panels.skill);
    b.build(burstPanel, key + QStringLiteral("/burst/"), nullptr, panels.burst);
    return panels;
}
