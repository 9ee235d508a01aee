/*
 * Chooses a drawing for an image key by searching the game tables and turning the matching row
 * into a PictureDesign. pictureFor strips the key, then tries characters, elements, weapons,
 * artifact sets, pieces, the logo and the launcher icons, and the first match wins. Weapons and
 * sets need a second lookup, from the table key to a local row with their colours, and take
 * captions from the picker tables. pictureKeys walks the same sources to list the keys, so a new
 * source has to be added to both functions.
 */
#include "equipment/pictures/pictures.h"

#include "core/data/roster.h"
#include "equipment/pickers/imagemaps.h"
#include "equipment/pickers/pickertables.h"
#include "equipment/pieces/artifactpieces.h"

#include <array>

namespace {

// Fills the four fields common to all drawings; stars, captions, names and watermark keep their
// defaults until the caller sets them. Pieces and artwork pass no colour and so get BlueGrey 600.
PictureDesign makeDesign(PictureKind kind, QString glyph, Swatch swatch = Swatch::BlueGrey, int shade = 600)
{
    PictureDesign design;
    design.kind = kind;
    design.glyph = std::move(glyph);
    design.swatch = swatch;
    design.shade = shade;
    return design;
}

// Weapon id -> type and rarity (0: a custom weapon, which has none).
struct WeaponLook {
    QStringView id;
    QStringView type;
    int stars;
};
// Rows are matched to WeaponImageMap by id, not by position. The last nine bows are in no picker
// section, so they have a type and rarity here but no label of their own. Too few rows would still
// compile and leave empty ones at the end, and a weapon without a row gets no weapon drawing.
const std::array<WeaponLook, kWeaponImageCount> kWeaponLooks{{
    {u"amos", u"bow", 5}, {u"skywardharp", u"bow", 5}, {u"thunderingpulse", u"bow", 5},
    {u"hunter", u"bow", 5}, {u"prototypecrescent", u"bow", 4}, {u"rust", u"bow", 4},
    {u"polarstar", u"bow", 5}, {u"aqua", u"bow", 5}, {u"hamayumi", u"bow", 4},
    {u"thestringless", u"bow", 4}, {u"theviridescenthunt", u"bow", 4}, {u"elegyfortheend", u"bow", 5},
    {u"favoniuswarbow", u"bow", 4}, {u"sacrificialbow", u"bow", 4}, {u"bow", u"bow", 0},
    {u"mistsplitterreforged", u"sword", 5}, {u"jadecutter", u"sword", 5}, {u"haran", u"sword", 5},
    {u"skywardblade", u"sword", 5}, {u"amenomakageuchi", u"sword", 4}, {u"blackclifflongsword", u"sword", 4},
    {u"theblacksword", u"sword", 4}, {u"sacrificial", u"sword", 4}, {u"sword", u"sword", 0},
    {u"brokenpines", u"claymore", 5}, {u"redhorn", u"claymore", 5}, {u"wolf", u"claymore", 5},
    {u"sealord", u"claymore", 4}, {u"serpent", u"claymore", 4}, {u"snowtomb", u"claymore", 4},
    {u"unforged", u"claymore", 5}, {u"skywardpride", u"claymore", 5}, {u"whiteblind", u"claymore", 4},
    {u"claymore", u"claymore", 0},
    {u"engulfinglightning", u"polearm", 5}, {u"skywardspine", u"polearm", 5}, {u"catch", u"polearm", 4},
    {u"homa", u"polearm", 5}, {u"primordialjadewingedspear", u"polearm", 5}, {u"deathmatch", u"polearm", 4},
    {u"dragonsbane", u"polearm", 4}, {u"vortex", u"polearm", 5}, {u"favoniuslance", u"polearm", 4},
    {u"blacktassel", u"polearm", 3}, {u"dragonspine", u"polearm", 4}, {u"crescentpike", u"polearm", 4},
    {u"whitetassel", u"polearm", 3}, {u"polearm", u"polearm", 0},
    {u"kagura", u"catalyst", 5}, {u"memoryofdust", u"catalyst", 5}, {u"skywardatlas", u"catalyst", 5},
    {u"lostprayer", u"catalyst", 5}, {u"widsith", u"catalyst", 4}, {u"moonglow", u"catalyst", 5},
    {u"amber", u"catalyst", 4}, {u"ttds", u"catalyst", 3}, {u"catalyst", u"catalyst", 0},
    {u"alleyhunter", u"bow", 4}, {u"blackcliffwarbow", u"bow", 4}, {u"compoundbow", u"bow", 4},
    {u"windblumeode", u"bow", 4}, {u"slingshot", u"bow", 3}, {u"sharpshooteroath", u"bow", 3},
    {u"recurvebow", u"bow", 3}, {u"messenger", u"bow", 3}, {u"ebonybow", u"bow", 3},
}};

// Translation key of a weapon type's name, the caption of its custom weapon.
QString weaponTypeKey(QStringView type)
{
    // Catalyst is the fallback, so an unknown type would be captioned "Catalyst" as well.
    if (type == u"bow") return QStringLiteral("Bow");
    if (type == u"sword") return QStringLiteral("Sword");
    if (type == u"claymore") return QStringLiteral("Claymore");
    if (type == u"polearm") return QStringLiteral("Polearm");
    return QStringLiteral("Catalyst");
}

// The colour a rarity is known by: gold, violet, blue; grey for a custom weapon.
std::pair<Swatch, int> rarityTint(int stars)
{
    switch (stars) {
    case 5: return {Swatch::Orange, 700};
    case 4: return {Swatch::DeepPurple, 400};
    case 3: return {Swatch::Blue, 600};
    default: return {Swatch::BlueGrey, 500};
    }
}

// The colour of one set's drawing. Sets all share the flower glyph, so only this tint and the
// caption tell them apart.
struct SetLook {
    QStringView key;
    Swatch swatch;
    int shade;
};
const std::array<SetLook, kArtifactSetImageCount> kSetLooks{{
    {u"blizzard", Swatch::LightBlue, 600},  {u"troupe", Swatch::DeepPurple, 400},
    {u"royal", Swatch::Amber, 700},         {u"gladiator", Swatch::Brown, 500},
    {u"maiden", Swatch::Pink, 400},         {u"thunderbird", Swatch::Indigo, 500},
    {u"thundersoother", Swatch::Purple, 500}, {u"reminiscenceofshime", Swatch::Red, 600},
    {u"tsuba", Swatch::Teal, 700},          {u"witch", Swatch::DeepOrange, 600},
    {u"echo", Swatch::Cyan, 600},           {u"vermillion", Swatch::Red, 900},
    {u"pale", Swatch::BlueGrey, 500},       {u"husk", Swatch::Orange, 800},
    {u"blood", Swatch::DeepOrange, 900},    {u"viridescent", Swatch::Green, 600},
    {u"archaic", Swatch::Yellow, 800},      {u"tenacity", Swatch::Amber, 900},
    {u"bolide", Swatch::Orange, 500},       {u"heartofdepth", Swatch::Blue, 700},
    {u"oceanhued", Swatch::LightBlue, 900}, {u"glideddream", Swatch::Lime, 800},
    {u"deepwood", Swatch::LightGreen, 700},
}};

// Indexed by piece number minus one, so the order must follow the numbering in artifactPieces():
// piece 3 takes index 2, "piece_sands".
const std::array<QStringView, 5> kPieceGlyphs{u"piece_flower", u"piece_plume", u"piece_sands", u"piece_goblet",
                                              u"piece_circlet"};

// Element swatch for a roster element; the custom character's "diy" is grey.
std::pair<Swatch, int> elementTint(QStringView element)
{
    if (const auto swatch = elementColor(element))
        return {*swatch, 600};
    return {Swatch::BlueGrey, 500};
}

// Uses the same test as elementTint, so an element without a colour is grey and also has no glyph.
// The empty result then leaves a character without a watermark.
QString elementGlyph(QStringView element)
{
    return elementColor(element) ? QStringLiteral("element_") + element.toString() : QString();
}

// Empty when no picker entry has the key; the caption then stays empty.
QString setLabelKey(QStringView setKey)
{
    for (const PickerEntry &e : ArtifactSetPickerTable)
        if (e.id == setKey)
            return e.label.toString();
    return {};
}

// Skips the entry whose id is its section's type, since its label "Custom" would not say which
// weapon type is meant. Both "bow" and "slingshot" therefore give an empty string, the first by
// this rule and the second because no section lists it, and pictureFor captions both "Bow".
QString weaponLabelKey(QStringView weaponId)
{
    for (const WeaponPickerSection &section : WeaponPickerTable)
        for (const PickerEntry &e : section.entries)
            if (e.id == weaponId && e.id != section.type)
                return e.label.toString();
    return {};
}

// Icon and splash share everything but the kind. The rival list is the whole roster, including the
// character itself.
PictureDesign characterDesign(const RosterEntry &entry, PictureKind kind)
{
    const auto [swatch, shade] = elementTint(entry.element);
    PictureDesign design = makeDesign(kind, {}, swatch, shade);
    design.nameKey = entry.key.toString();
    // The drawer, the pickers and the import cards show them side by side.
    for (const RosterEntry &other : CharacterRoster)
        design.rivalKeys.append(other.key.toString());
    design.watermark = elementGlyph(entry.element);
    return design;
}

} // namespace

QStringList launcherIconKeys()
{
    // The order matters: pictureFor derives the glyph from the position, so the second key gives
    // "appicon_icon2".
    return {QStringLiteral("images/appicon/icon1.png"), QStringLiteral("images/appicon/icon2.png"),
            QStringLiteral("images/appicon/icon3.png")};
}

// Comparisons are exact and case-sensitive, and the order of the searches decides which drawing a
// key shared by two tables gets.
std::optional<PictureDesign> pictureFor(QStringView imageKey)
{
    QStringView key = imageKey;
    // Cutting at both marks handles either order: "a.png?v=1#x" loses everything at the first cut,
    // while "a.png#x?v=1" becomes "a.png#x" and then "a.png".
    if (const qsizetype cut = key.indexOf(u'?'); cut >= 0)
        key = key.left(cut);
    if (const qsizetype cut = key.indexOf(u'#'); cut >= 0)
        key = key.left(cut);
    if (key.isEmpty())
        return std::nullopt;

    // Characters first: "images/diy.png" is both the custom character's
    // picture and its "element" icon, and it is a character's picture.
    for (const RosterEntry &entry : CharacterRoster) {
        if (key == entry.iconimage)
            return characterDesign(entry, PictureKind::Character);
        if (key == entry.splashimage)
            return characterDesign(entry, PictureKind::CharacterSplash);
    }
    for (const ElementIcon &icon : ElementIconMap) {
        if (key == icon.image) {
            const auto [swatch, shade] = elementTint(icon.element);
            return makeDesign(PictureKind::Element, elementGlyph(icon.element), swatch, shade);
        }
    }
    // Goes from image to weapon id, then from id to look. For the id "amos" that gives the glyph
    // "weapon_bow", five stars, Orange 700 and the caption "Amos' Bow". If no look matches, the
    // search moves on to the remaining entries and tables.
    for (const ImageMapEntry &weapon : WeaponImageMap) {
        if (key != weapon.image)
            continue;
        for (const WeaponLook &look : kWeaponLooks) {
            if (look.id != weapon.key)
                continue;
            const auto [swatch, shade] = rarityTint(look.stars);
            PictureDesign design = makeDesign(PictureKind::Weapon, QStringLiteral("weapon_") + look.type.toString(), swatch, shade);
            design.stars = look.stars;
            design.captionKey = weaponLabelKey(look.id);
            if (design.captionKey.isEmpty())
                design.captionKey = weaponTypeKey(look.type);
            return design;
        }
    }
    // Same two steps as for weapons: the key "blizzard" gives the flower glyph in LightBlue 600
    // with the caption "Blizzard Strayer".
    for (const ImageMapEntry &set : ArtifactSetImageMap) {
        if (key != set.image)
            continue;
        for (const SetLook &look : kSetLooks) {
            if (look.key != set.key)
                continue;
            PictureDesign design = makeDesign(PictureKind::ArtifactSet, QStringLiteral("piece_flower"), look.swatch, look.shade);
            design.captionKey = setLabelKey(set.key);
            return design;
        }
    }
    for (const ArtifactPiece &piece : artifactPieces())
        if (key == piece.icon)
            return makeDesign(PictureKind::Piece, kPieceGlyphs[size_t(piece.number - 1)].toString());
    if (key == kShowcaseLogoKey)
        return makeDesign(PictureKind::Artwork, QStringLiteral("showcase_logo"));
    // The glyph number is the list position plus one, because the icons count from 1.
    const QStringList icons = launcherIconKeys();
    for (qsizetype i = 0; i < icons.size(); ++i)
        if (key == icons[i])
            return makeDesign(PictureKind::Artwork, QStringLiteral("appicon_icon%1").arg(i + 1));
    return std::nullopt;
}

// Keys come in the order in which pictureFor searches, without any query or fragment.
QStringList pictureKeys()
{
    QStringList keys;
    for (const RosterEntry &entry : CharacterRoster)
        keys << entry.iconimage.toString() << entry.splashimage.toString();
    for (const ElementIcon &icon : ElementIconMap)
        keys << icon.image.toString();
    for (const ImageMapEntry &weapon : WeaponImageMap)
        keys << weapon.image.toString();
    for (const ImageMapEntry &set : ArtifactSetImageMap)
        keys << set.image.toString();
    for (const ArtifactPiece &piece : artifactPieces())
        keys << piece.icon;
    keys << kShowcaseLogoKey << launcherIconKeys();
    // Tables may share a picture, as the custom character and its element icon do with
    // "images/diy.png"; the first occurrence stays.
    keys.removeDuplicates();
    return keys;
}
