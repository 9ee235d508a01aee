/*
 * Builds the damage panels and the reaction list from the state, then flattens them into keyed
 * rows for list models. damagePanels takes the rows of the current character, adds weapon procs to
 * the normal panel and fills in the reactions; the damage figures are read from the state or the
 * character rows, not worked out here. damagePanelRows and reactionBlockRows then make the model
 * rows, whose values must follow the order of the matching role lists. The two prepare functions
 * tell a model the roles of the rows nested inside its rows.
 */
#include "main_screen/panels/damagepanels.h"

#include "core/format/format.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "main_screen/characters/characterunit.h"
#include "main_screen/characters/diy.h"
#include "main_screen/stats/procs.h"

namespace {

using S = MyHomePageState;

// Character rows, tile titles and procs all get their block here, so a change to how a block is
// built reaches all three.
DamageBlock blockOf(const S &s, const DamageRow &row)
{
    return builddamagebarwithcrit(s, row.labelColour, row.label, row.ncColour, row.expColour, row.cColour,
                                  row.values);
}

DamagePanelItem blockItem(const S &s, const QString &key, const DamageRow &row)
{
    DamagePanelItem item;
    item.kind = DamagePanelItem::Kind::Block;
    item.key = key;
    item.block = blockOf(s, row);
    return item;
}

// Calls itself for the children of a tile, so tiles may stand inside tiles to any depth. Order is
// kept at each level.
DamagePanelItem fromEntry(const S &s, const PanelEntry &entry)
{
    DamagePanelItem item;
    switch (entry.kind) {
    case PanelEntry::Kind::Row:
        return blockItem(s, entry.key, entry.row);
    case PanelEntry::Kind::Tile:
        // A tile starts as a block for its title row; only the kind is then changed, and the key
        // is already set.
        item = blockItem(s, entry.key, entry.row);
        item.kind = DamagePanelItem::Kind::Tile;
        // These extra title lines are bare blocks without keys; damagePanelRows gives them keys
        // from their position.
        for (const DamageRow &more : entry.titleBelow)
            item.titleBelow.push_back(blockOf(s, more));
        for (const PanelEntry &child : entry.children)
            item.children.push_back(fromEntry(s, child));
        return item;
    case PanelEntry::Kind::Text:
        item.kind = DamagePanelItem::Kind::Text;
        item.text = entry.text;
        item.barLength = drawnBarLength(entry.barLength);
        item.barColour = entry.barColour;
        // Text and Gap leave the switch to pick up their key below, while Row and Tile have
        // returned with theirs set by blockItem.
        break;
    case PanelEntry::Kind::Gap:
        item.kind = DamagePanelItem::Kind::Gap;
        item.gapHeight = 10.0;
        break;
    }
    item.key = entry.key;
    return item;
}

std::vector<DamagePanelItem> fromEntries(const S &s, const std::vector<PanelEntry> &entries)
{
    std::vector<DamagePanelItem> out;
    out.reserve(entries.size());
    for (const PanelEntry &e : entries)
        out.push_back(fromEntry(s, e));
    return out;
}

// Proc rows: black label, grey 500/700/900.
DamagePanelItem procItem(const S &s, const QString &key, const QString &label, const DamageTriple &values)
{
    // The "proc/" prefix sets procs apart from the character rows they share the normal panel
    // with: "tuna" becomes "proc/tuna".
    return blockItem(s, QStringLiteral("proc/") + key,
                     {label, kBlack, swatchColor(Swatch::Grey, 500), swatchColor(Swatch::Grey, 700),
                      swatchColor(Swatch::Grey, 900), values});
}

// "Vacuum Blade" with a ratio of 80 gives "Vacuum Blade:(80%)".
QString ratioLabel(const QString &text, int ratio)
{
    return text + QStringLiteral(":(") + formatInt(ratio) + QStringLiteral("%)");
}

DamagePanelItem gapItem(const QString &key, double height)
{
    DamagePanelItem item;
    item.kind = DamagePanelItem::Kind::Gap;
    item.key = QStringLiteral("proc/") + key;
    item.gapHeight = height;
    return item;
}

ReactionLine reactionLine(const QString &key, const QString &caption, double damage, const QString &colour,
                          const QString &suffix = {})
{
    // The bar takes one unit for 50 damage, so 5000 damage passes 100 to drawnBarLength. The
    // suffix is added to the text only and doesn't lengthen the bar.
    return {key, caption + QStringLiteral(":"), formatOneDecimal(damage) + suffix, colour,
            drawnBarLength(damage / 50.0)};
}

} // namespace

bool hasBurstPanel(QStringView character)
{
    // Any other id, even one without a character unit, counts as having a burst panel.
    return character != u"itto" && character != u"xiao";
}

std::vector<DamagePanelItem> weaponProcItems(const MyHomePageState &s, const Translations &tr)
{
    using R = WeaponProcRatios;
    // The refinement only selects the percentage written in a label; the damage beside it is taken
    // ready from the state.
    const int ref = s.weaponref;
    const QString &w = s.weapon;
    auto t = [&tr](const char *key) { return tr.tr(QString::fromUtf8(key)); };

    std::vector<DamagePanelItem> out;
    // The first three procs depend on their passive switches and the rest on the weapon id. The
    // tests are separate, so more than one may add rows, in the order written here. This label has
    // a fixed percentage and doesn't use ref.
    if (s.skywardharppassiveOn)
        out.push_back(procItem(s, QStringLiteral("echoingballad"),
                               t("Echoing Ballad Physical AoE") + QStringLiteral(":(125%)"), s.echoingballaddmg));
    if (s.skywardbladepassive2On)
        out.push_back(procItem(s, QStringLiteral("skypiercingfang"),
                               ratioLabel(t("Sky-Piercing Fang additional ATK"), R::skyPiercingFang(ref)),
                               s.skypiercingfangdmg));
    if (s.skywardspinepassive2On)
        out.push_back(procItem(s, QStringLiteral("blackwing"),
                               ratioLabel(t("Black Wing Vacuum Blade AoE"), R::blackWing(ref)), s.blackwingdmg));
    if (w == u"skywardpride")
        out.push_back(procItem(s, QStringLiteral("vacuumblade"), ratioLabel(t("Vacuum Blade"), R::vacuumBlade(ref)),
                               s.vacuumbladedmg));
    if (w == u"skywardatlas")
        out.push_back(procItem(s, QStringLiteral("atlas"),
                               ratioLabel(t("Skyward Atlas") + t("Physical DMG"), R::atlas(ref)), s.atlasdmg));
    if (w == u"snowtomb") {
        out.push_back(procItem(s, QStringLiteral("everfrost"), ratioLabel(t("Everfrost Icicle"), R::everfrost(ref)),
                               s.everfrostdmg));
        // The gap is an item in the list like any other, so it needs a key of its own. It is 5
        // high here and 10 between the two Dragon Spine rows.
        out.push_back(gapItem(QStringLiteral("everfrostgap"), 5.0));
        out.push_back(procItem(s, QStringLiteral("everfrostice"),
                               ratioLabel(t("Everfrost Icicle(Affected by Cryo)"), R::everfrostIce(ref)),
                               s.everfrosticedmg));
    }
    if (w == u"sealord")
        out.push_back(procItem(s, QStringLiteral("tuna"), ratioLabel(t("a huge onrush of tuna"), R::tuna(ref)),
                               s.tunadmg));
    if (w == u"theviridescenthunt")
        out.push_back(procItem(s, QStringLiteral("cyclone"),
                               ratioLabel(t("The Viridescent Hunt") + t("DMG"), R::cyclone(ref)), s.cyclonedmg));
    if (w == u"dragonspine") {
        out.push_back(procItem(s, QStringLiteral("dragonspine"), ratioLabel(t("Dragon Spine"), R::dragonSpine(ref)),
                               s.dragonspine));
        out.push_back(gapItem(QStringLiteral("dragonspinegap"), 10.0));
        out.push_back(procItem(s, QStringLiteral("dragonspineice"),
                               ratioLabel(t("Dragon Spine") + t("Cryo"), R::dragonSpineIce(ref)), s.dragonspineice));
    }
    if (w == u"crescentpike")
        out.push_back(procItem(s, QStringLiteral("crescentpike"), ratioLabel(t("Crescent Pike"), R::crescentPike(ref)),
                               s.crescentpike));
    return out;
}

std::vector<ReactionBlock> reactionBlocks(const MyHomePageState &s, const Translations &tr)
{
    // Keys are written as plain literals and turned into QString here, the type the translation
    // lookup is called with.
    auto t = [&tr](const char *key) { return tr.tr(QString::fromUtf8(key)); };
    const QString dmg = t("DMG");
    const QString grey = swatchColor(Swatch::Grey, 400);
    const QString lightBlue = swatchColor(Swatch::LightBlue, 400);
    const QString red = swatchColor(Swatch::Red, 400);
    const QString blue = swatchColor(Swatch::Blue, 400);
    const QString purple = swatchColor(Swatch::Purple, 400);
    const QString green = swatchColor(Swatch::Green, 500);

    // The closing text can be replaced so that a reaction may add something after the percent
    // sign, as Electro-Charged does.
    auto label = [&](const char *key, double percent, const QString &closing = QStringLiteral("%)")) {
        return t(key) + QStringLiteral(":(") + formatOneDecimal(percent) + closing;
    };
    // Covers reactions with one damage line. The line key "dmg" repeats from block to block, which
    // works because lines are nested under the key of their own block.
    auto single = [&](const QString &key, const QString &text, double damage, const QString &colour) {
        return ReactionBlock{key, text, {reactionLine(QStringLiteral("dmg"), dmg, damage, colour)}, false};
    };

    std::vector<ReactionBlock> out;
    // Foam is the one block that depends on a switch and the one that scrolls; the blocks after it
    // are listed whatever the state.
    if (s.oceanhued4pc) {
        ReactionBlock foam = single(QStringLiteral("foam"), t("Sea-Dyed Foam") + QStringLiteral(":(30000HP)"),
                                    s.oceanbubbleDMG, grey);
        foam.scrolls = true;
        out.push_back(foam);
    }
    out.push_back(single(QStringLiteral("superconduct"), label("Superconduct", s.superconductDMGpercent),
                         s.superconductDMG, lightBlue));
    // The factor applies to the percentage in the label only: a stored 150 is shown as 600, while
    // overloadDMG is passed on unchanged. Bloom, Hyperbloom, Burgeon and Electro-Charged follow
    // the same pattern with their own factors.
    out.push_back(single(QStringLiteral("overloaded"), label("Overloaded", 4.0 * s.overloadDMGpercent),
                         s.overloadDMG, red));
    out.push_back(single(QStringLiteral("bloom"), label("Bloom", 4.0 * s.bloomDMGpercent), s.bloomDMG, green));
    out.push_back(single(QStringLiteral("hyperbloom"), label("Hyperbloom", 6.0 * s.hyperbloomDMGpercent),
                         s.hyperbloomDMG, green));
    out.push_back(single(QStringLiteral("burgeon"), label("Burgeon", 6.0 * s.burgeonDMGpercent), s.burgeonDMG,
                         green));
    // Written out because single can't pass a suffix. "× 2" stands in both label and value, but
    // the number and the bar are those of one hit: 1000 damage gives a bar of 20 before
    // drawnBarLength, not 40.
    out.push_back({QStringLiteral("electrocharged"),
                   label("Electro-Charged", 2.4 * s.electrochargedDMGpercent, QStringLiteral("% × 2)")),
                   {reactionLine(QStringLiteral("dmg"), dmg, s.electrochargedDMG, purple, QStringLiteral(" × 2"))},
                   false});
    out.push_back(single(QStringLiteral("shattered"), label("Shattered", s.shatteredDMGpercent), s.shatteredDMG,
                         grey));
    // Four lines share one block, so each needs a different key, and each bar is scaled from its
    // own damage.
    out.push_back({QStringLiteral("swirl"),
                   label("Swirl", s.swirlDMGpercent),
                   {reactionLine(QStringLiteral("cryo"), t("DMG on Cryo"), s.swirlDMGonCryo, lightBlue),
                    reactionLine(QStringLiteral("pyro"), t("DMG on Pyro"), s.swirlDMGonPyro, red),
                    reactionLine(QStringLiteral("hydro"), t("DMG on Hydro"), s.swirlDMGonHydro, blue),
                    reactionLine(QStringLiteral("electro"), t("DMG on Electro"), s.swirlDMGonElectro, purple)},
                   false});
    return out;
}

DamagePanels damagePanels(const MyHomePageState &s, const Translations &tr)
{
    DamagePanels p;
    p.captions = damageBlockCaptions(tr);
    p.normal.title = tr.tr(QStringLiteral("Normal ATK DMG Panel"));
    p.skill.title = tr.tr(QStringLiteral("Elemental Skill Panel"));
    p.reactionsTitle = tr.tr(QStringLiteral("Elemental Reactions Panel"));

    CharacterPanels rows;
    // A null unit means the character has no unit of its own, and the rows then come from
    // diyDamageRows.
    if (const CharacterUnit *unit = characterUnit(s.currentcharacter))
        rows = unit->damageRows(s, tr);
    else
        rows = diyDamageRows(s, tr);
    p.normal.items = fromEntries(s, rows.normal);
    // Procs follow the character's own rows. The loop keeps the returned vector alive until it
    // ends, so its items can be moved out instead of copied.
    for (DamagePanelItem &proc : weaponProcItems(s, tr))
        p.normal.items.push_back(std::move(proc));
    p.skill.items = fromEntries(s, rows.skill);
    // For the characters without this panel, burst is left as it was constructed and rows.burst is
    // not used.
    if (hasBurstPanel(s.currentcharacter)) {
        p.burst = DamagePanel{tr.tr(QStringLiteral("Elemental Burst Panel")), fromEntries(s, rows.burst)};
    }
    p.reactions = reactionBlocks(s, tr);
    return p;
}

// ---- Keyed rows ----

namespace {

QString kindName(DamagePanelItem::Kind kind)
{
    switch (kind) {
    case DamagePanelItem::Kind::Block:
        return QStringLiteral("block");
    case DamagePanelItem::Kind::Tile:
        return QStringLiteral("tile");
    case DamagePanelItem::Kind::Text:
        return QStringLiteral("text");
    case DamagePanelItem::Kind::Gap:
        return QStringLiteral("gap");
    }
    return {};
}

const QStringList &blockRoles()
{
    // Eleven names, matched by position with blockValues; change both together.
    static const QStringList roles{
        QStringLiteral("label"),   QStringLiteral("labelColour"), QStringLiteral("ncText"),
        QStringLiteral("ncColour"), QStringLiteral("ncLength"),    QStringLiteral("expText"),
        QStringLiteral("expColour"), QStringLiteral("expLength"), QStringLiteral("cText"),
        QStringLiteral("cColour"), QStringLiteral("cLength"),
    };
    return roles;
}

QVariantList blockValues(const DamageBlock &b)
{
    // Block lengths are raw until this point and pass through drawnBarLength here. The barLength
    // of a Text item has already been through it in fromEntry, so damagePanelRows passes that one
    // on as it is.
    return {b.label,  b.labelColour, b.nc.text,  b.nc.colour, drawnBarLength(b.nc.length),
            b.exp.text, b.exp.colour, drawnBarLength(b.exp.length), b.c.text, b.c.colour,
            drawnBarLength(b.c.length)};
}

} // namespace

const QStringList &damagePanelRoles()
{
    // The block roles sit between "kind" and the item's own roles, which is the order in which
    // damagePanelRows joins its values.
    static const QStringList roles = QStringList{QStringLiteral("kind")} + blockRoles() +
                                     QStringList{QStringLiteral("text"),      QStringLiteral("barLength"),
                                                 QStringLiteral("barColour"), QStringLiteral("gapHeight"),
                                                 QStringLiteral("expanded"),  QStringLiteral("children"),
                                                 QStringLiteral("titleBelow")};
    return roles;
}

void prepareDamagePanelModel(KeyedListModel &model)
{
    // Children have the same roles as the rows around them, which lets a nested tile be drawn like
    // an outer one; title lines carry block roles only.
    model.setChildRoles(QStringLiteral("children"), damagePanelRoles());
    model.setChildRoles(QStringLiteral("titleBelow"), blockRoles());
}

// One set of open keys serves every depth, so two tiles with the same key would open and close
// together. The recursion goes down only through open tiles.
std::vector<KeyedRow> damagePanelRows(const std::vector<DamagePanelItem> &items, const QSet<QString> &expanded)
{
    std::vector<KeyedRow> out;
    out.reserve(items.size());
    for (const DamagePanelItem &item : items) {
        // Text and Gap items have a default block, whose values are still written out so that the
        // later roles keep their positions.
        const DamageBlock &b = item.block;
        const bool tile = item.kind == DamagePanelItem::Kind::Tile;
        const bool open = tile && expanded.contains(item.key);
        // Stays an invalid QVariant for anything but a tile; a closed tile gets an empty KeyedRows
        // instead.
        QVariant children;
        QVariant titleBelow;
        if (tile) {
            KeyedRows nested;
            // Children of a closed tile are left out of the rows, so after its key joins the set
            // the rows must be built again for them to appear.
            if (open)
                nested.rows = damagePanelRows(item.children, expanded);
            children = QVariant::fromValue(nested);
            KeyedRows title;
            // Title lines are filled in for closed tiles too. Their keys count from 1, so the
            // first line under a tile "a" is "a/title1".
            for (std::size_t i = 0; i < item.titleBelow.size(); ++i)
                title.rows.push_back({item.key + QStringLiteral("/title") + QString::number(i + 1),
                                      blockValues(item.titleBelow[i])});
            titleBelow = QVariant::fromValue(title);
        }
        QVariantList values{kindName(item.kind)};
        values += blockValues(b);
        values += QVariantList{item.text, item.barLength, item.barColour, item.gapHeight, open, children, titleBelow};
        out.push_back({item.key, values});
    }
    return out;
}

const QStringList &reactionBlockRoles()
{
    // Matches the values pushed in reactionBlockRows: label, scrolls, then the nested lines.
    static const QStringList roles{QStringLiteral("label"), QStringLiteral("scrolls"), QStringLiteral("lines")};
    return roles;
}

void prepareReactionBlockModel(KeyedListModel &model)
{
    // The four names follow the order of the values given for each line in reactionBlockRows.
    model.setChildRoles(QStringLiteral("lines"), {QStringLiteral("caption"), QStringLiteral("value"),
                                                  QStringLiteral("colour"), QStringLiteral("length")});
}

std::vector<KeyedRow> reactionBlockRows(const std::vector<ReactionBlock> &blocks)
{
    std::vector<KeyedRow> out;
    out.reserve(blocks.size());
    for (const ReactionBlock &block : blocks) {
        // Made anew for each block, so lines never run over into the next one; the finished list
        // travels as a single value in the "lines" role.
        KeyedRows lines;
        for (const ReactionLine &line : block.lines)
            lines.rows.push_back({line.key, {line.caption, line.value, line.colour, line.length}});
        out.push_back({block.key, {block.label, block.scrolls, QVariant::fromValue(lines)}});
    }
    return out;
}
