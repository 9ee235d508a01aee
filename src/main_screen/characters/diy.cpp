/*
 * Works out damage rows for a character whose multipliers are typed in by the user instead of
 * coming from a talent table. Two constant tables drive the work: kMultipliers gives the lines of
 * the options tile and the tiles of the panels, kRows gives the rows inside each damage tile.
 * diyTileControls() builds the inputs once, while diyDamageRows() computes its figures from the
 * state on each call, through kindTile() and rowEntry(), and stores nothing back.
 */
#include "main_screen/characters/diy.h"

#include "core/bars/bars.h"
#include "core/format/format.h"
#include "core/i18n/localization.h"

namespace {

using S = MyHomePageState;

// name and field must mean the same state member: the text control is built from name, while the
// damage is read through field.
struct Multiplier {
    double S::*field;
    const char *name;     // the field's name; its text control adds "controller"
    const char *tileKey;  // the tile's chip and field label, then "%"
    const char *rowKey;   // D of the row labels
    AttackKind kind;
    const char *panelKey; // the entry keys' middle part
};

constexpr Multiplier kMultipliers[] = {
    {&S::manualnormalatk, "manualnormalatk", "Normal Attack DMG", "Normal Attack Damage", AttackKind::Normal, "normal"},
    {&S::manualchargedatk, "manualchargedatk", "Charged Attack DMG", "Charged Attack Damage", AttackKind::Charged,
     "charged"},
    {&S::manualplungeatk, "manualplungeatk", "Plunge Damage", "Plunge Damage", AttackKind::Plunge, "plunge"},
    {&S::manualelementalskill, "manualelementalskill", "Elemental Skill DMG", "Elemental Skill Damage",
     AttackKind::Skill, "skill"},
    {&S::manualelementalburst, "manualelementalburst", "Elemental Burst DMG", "Elemental Burst Damage",
     AttackKind::Burst, "burst"},
};

enum class Amp { None, Melt, Vaporize };

// A row: its element, and for a reaction row the reaction and the trigger's
// multiplier (2.0 for Pyro melt and Hydro vaporize, 1.5 for Cryo melt and
// Pyro vaporize).
struct DiyRow {
    Element element;
    const char *elementKey;
    Amp amp = Amp::None;
    double times = 1.0;
};

// The first entry must stay a plain row, since kindTile() turns row 0 into the tile's title.
// Positions also become keys: Cryo melt is entry 2, so its normal-attack key is diy/normal/2, and
// inserting a row shifts the keys after it.
constexpr DiyRow kRows[] = {
    {Element::Physical, "Physical"},
    {Element::Cryo, "Cryo"},
    {Element::Cryo, "Cryo", Amp::Melt, 1.5},
    {Element::Pyro, "Pyro"},
    {Element::Pyro, "Pyro", Amp::Vaporize, 1.5},
    {Element::Pyro, "Pyro", Amp::Melt, 2.0},
    {Element::Anemo, "Anemo"},
    {Element::Electro, "Electro"},
    {Element::Geo, "Geo"},
    {Element::Hydro, "Hydro"},
    {Element::Hydro, "Hydro", Amp::Vaporize, 2.0},
    {Element::Dendro, "Dendro"},
};

// factor is 1.0 for a plain row; for a reaction row it goes into the damage computation itself
// instead of scaling a finished title row.
PanelEntry rowEntry(const S &s, const QString &key, const QString &labelColour, const QString &label,
                    const Multiplier &m, const DiyRow &row, double factor)
{
    const DamageBlock b = builddamagebarwithcritB(s, labelColour, label, {BaseSectionItem(s.*m.field)}, row.element,
                                                  m.kind, factor);
    PanelEntry e;
    e.kind = PanelEntry::Kind::Row;
    e.key = key;
    e.row = {b.label, b.labelColour, b.nc.colour, b.exp.colour, b.c.colour, {b.nc.value, b.exp.value, b.c.value}};
    return e;
}

PanelEntry kindTile(const S &s, const Translations &tr, const Multiplier &m)
{
    const auto t = [&tr](const char *key) { return tr.tr(QString::fromUtf8(key)); };
    const QString prefix = QStringLiteral("diy/") + QString::fromUtf8(m.panelKey) + u'/';
    // Shared by the plain rows: a multiplier of 150 ends each label in :(150%), with the
    // translated element name put in front.
    const QString plain = t(m.rowKey) + QStringLiteral(":(") + formatShortest(s.*m.field) + QStringLiteral("%)");
    std::vector<PanelEntry> rows;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const DiyRow &r = kRows[i];
        const QString key = prefix + QString::number(i);
        if (r.amp == Amp::None) {
            rows.push_back(rowEntry(s, key, kBlack, t(r.elementKey) + plain, m, r, 1.0));
            continue;
        }
        const bool melt = r.amp == Amp::Melt;
        // With times 1.5 and meltDMGpercent 120 this is 180: the label shows it as a percentage
        // and rowEntry() gets 1.8.
        const double percent = r.times * (melt ? s.meltDMGpercent : s.vaporizeDMGpercent);
        const QString label = t(r.elementKey) + t(melt ? "Melt" : "Vaporize") + QStringLiteral(":(") +
                              formatOneDecimal(percent) + QStringLiteral("%)");
        rows.push_back(rowEntry(s, key, swatchColor(Swatch::Red), label, m, r, percent / 100));
    }
    // Row 0 is moved out to become the tile, so the children start at the second row. They keep
    // their flat keys, with no part for the parent.
    PanelEntry tile = std::move(rows.front());
    tile.kind = PanelEntry::Kind::Tile;
    tile.children.assign(std::make_move_iterator(rows.begin() + 1), std::make_move_iterator(rows.end()));
    return tile;
}

} // namespace

const std::vector<ControlDescriptor> &diyTileControls()
{
    static const std::vector<ControlDescriptor> controls = [] {
        std::vector<ControlDescriptor> out;
        for (const Multiplier &m : kMultipliers) {
            const Label label{labelKey(QString::fromUtf8(m.tileKey)), labelLiteral(QStringLiteral("%"))};
            ControlDescriptor chip = displayChip(label, SelectionRule::always());
            const QString field = QString::fromUtf8(m.name);
            ControlDescriptor value = decimalField(field, field + QStringLiteral("controller"), label);
            chip.line = LineBreak::Start;
            // Its caption is the chip's own text: on a phone's line the chip
            // alone names it, in every language alike.
            value.line = LineBreak::Beside;
            value.captionFromWidth = 420;
            value.width = 100;
            // The chip goes in first because the field is placed beside it. Both get the prefix
            // here, in front of the id their builders gave them.
            for (ControlDescriptor *c : {&chip, &value}) {
                c->id = QStringLiteral("diy/") + c->id;
                out.push_back(*c);
            }
        }
        return out;
    }();
    return controls;
}

CharacterPanels diyDamageRows(const MyHomePageState &s, const Translations &tr)
{
    CharacterPanels panels;
    if (s.currentcharacter != u"diy")
        return panels;
    for (const Multiplier &m : kMultipliers) {
        // Normal, charged and plunge fall through to the normal panel in table order, so it gets
        // three tiles while skill and burst get one each.
        std::vector<PanelEntry> &panel = m.kind == AttackKind::Skill   ? panels.skill
                                         : m.kind == AttackKind::Burst ? panels.burst
                                                                       : panels.normal;
        panel.push_back(kindTile(s, tr, m));
    }
    return panels;
}
