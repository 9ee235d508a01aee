#pragma once
#include "core/damage/damage.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "main_screen/handlers/controldescriptor.h"
#include "main_screen/stats/addends.h"

#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <vector>

class Translations;

// One playable character as data: what phase 4 and phase 7 of the build pass
// compute for it, its options in the "Character" tile, and its rows in the
// three damage panels. The tables are read by the generic code in
// characterunit.cpp; irregular formulas are small named hooks beside a unit's
// table.
//
// Adding a character: a file <key>.cpp in this folder defining
// `const CharacterUnit &<key>Unit()` (a function-local static built once from
// the tables), and the line UNIT(<key>) in units.def.

// ---- Phase 4: talent multipliers ----

// Which talent level a multiplier is read at.
enum class TalentLevel { NormalAttack, Skill, Burst }; // normalatklv, eskilllv, eburstlv

// field := the character's talent value under talentKey at that level (a
// level off the table counts as the nearest one; a missing row gives 0).
struct MultiplierRow {
    double MyHomePageState::*field;
    QStringView talentKey;
    TalentLevel level;
    QString (*talentKeyOf)(const MyHomePageState &) = nullptr; // a key the state picks, in place of talentKey
};

// The rows nearly every character has, at the normal-attack level: "1hitDMG"
// ... "<hits>hitDMG" into hit1dmgpercent ..., then "PlungeDMG", "LPlungeDMG"
// and "HPlungeDMG" into the three plunge multipliers. hits: 1 to 6.
std::vector<MultiplierRow> hitAndPlungeMultipliers(int hits);

// ---- Phase 7: attacks ----

// The stat an attack's multiplier scales.
enum class Stat { Atk, Def, HP, EM };

// Flat amounts added to an attack's base after its scaling term, in the order
// the row lists them. Each is 0 while its condition does not hold.
enum class Addend {
    None,
    Quill,     // Shenhe's quills, once whichever switch is on
    Hunter,    // Hunter's Path
    Echoes,    // Echoes of an Offering 4-piece, with the row's shares
    YunJin,    // Yun Jin's burst
    Redhorn,   // Redhorn Stonethresher
    Moonglow,  // Everlasting Moonglow
    Aggravate, // aggravate base damage (Electro hits)
    Spread,    // spread base damage (Dendro hits)
};

// The crit rate of an attack's expectation, before it is held in 0..100.
enum class CritRate { All, AllPlusBurst }; // allCR, allCR + burstCR

// One version (nc, exp or c) of one hit, laid out before it is multiplied.
// A hook may change any part; useElement() switches the element-bound parts.
struct HitParts {
    Element element = Element::Physical;
    AttackKind kind = AttackKind::Other;
    double base = 0.0;         // scaling term, then the addends
    double elementBonus = 0.0; // percent
    double kindBonus = 0.0;    // percent
    double generalBonus = 0.0; // bonusDMGpercent
    double extraBonus = 0.0;   // the attack's own bonus inside the bonus factor, percent
    double defFactor = 1.0;
    double resistance = 1.0;
    double critDamage = 0.0;   // percent
    double critRate = 0.0;     // percent, held in 0..100 for the expectation
};

// Replaces an element with its DMG bonus and resistance multiplier.
void useElement(const MyHomePageState &s, HitParts &parts, Element element);

// nc = B x bonus x DEF x RES; c = B x (1 + CD/100) x bonus x DEF x RES;
// exp = B x bonus x DEF x RES x (1 + CD/100 x clampCritRate(CR)/100).
double hitValue(const HitParts &parts, CritMode mode);

// The scaling term in place of stat x multiplier / 100.
using ScalingHook = double (*)(const MyHomePageState &);
// Runs last on each version's parts.
using AdjustHook = void (*)(const MyHomePageState &, CritMode, HitParts &);

struct AttackRow {
    DamageTriple MyHomePageState::*result;
    double MyHomePageState::*multiplier; // percent of `stat`; unused with a scaling hook
    Element element;
    AttackKind kind;                     // selects the kind's DMG bonus
    std::array<Addend, 4> addends{};     // added in this order
    CritRate critRate = CritRate::All;
    EchoesShares echoes = echoesUsual;
    Stat stat = Stat::Atk;
    ScalingHook scaling = nullptr;
    AdjustHook adjust = nullptr;
};

// The parts of one version of an attack (without running it through hitValue).
HitParts hitParts(const MyHomePageState &s, const AttackRow &row, CritMode mode);
DamageTriple attackTriple(const MyHomePageState &s, const AttackRow &row);

// Sums of triples, ending by ending.
DamageTriple operator+(const DamageTriple &a, const DamageTriple &b);
DamageTriple operator*(const DamageTriple &t, double factor);

// ---- Options ----

// The unit's controls of the "Character" tile, under the headings "Talents"
// and "Constellation". Each is shown only while its character is current.
struct OptionControls {
    std::vector<ControlDescriptor> talents;
    std::vector<ControlDescriptor> constellation;
};

// ---- Damage panels: the unit's declaration ----

// A damage row's three shades of one swatch: non-crit, expectation, crit.
struct Shades {
    Swatch swatch = Swatch::Grey;
    int nc = 500;
    int exp = 700;
    int c = 900;
};
constexpr Shades lightShades(Swatch swatch) { return {swatch, 200, 400, 600}; }
constexpr Shades darkShades(Swatch swatch) { return {swatch, 500, 700, 900}; }

enum class Reaction { Melt, Vaporize };

// One entry of a damage panel as declared by a unit.
struct PanelItem {
    enum class Kind { Row, Reaction, Tile, Text, Gap };
    Kind kind = Kind::Row;

    // Row, Reaction, and a Tile's title row.
    Label label;
    QString labelColour = kBlack;
    Shades shades;
    Shades (*shadesOf)(const MyHomePageState &) = nullptr; // shades that follow the state
    DamageTriple MyHomePageState::*values = nullptr;
    DamageTriple (*valuesOf)(const MyHomePageState &) = nullptr;

    // Reaction: the enclosing tile's title values x factor / 100, where the
    // factor in percent is `times` x the reaction's percent (vaporizeDMGpercent
    // or meltDMGpercent). Label: "Melt" or "Vaporize" + ":(" + the factor
    // rounded to one decimal + "%)".
    Reaction reaction = Reaction::Melt;
    double times = 1.0;

    // Tile: the title row above, opening onto these.
    std::vector<PanelItem> children;
    // Tile: a title of several rows stands them under the first, 10 px apart.
    std::vector<PanelItem> titleBelow;

    // Text: the label as a line of text, then a bar of barValue / barDivisor
    // pixels (no bar scale) in barColour.
    double (*barValue)(const MyHomePageState &) = nullptr;
    double barDivisor = 1.0;
    QString barColour;

    std::function<bool(const MyHomePageState &)> shownWhen; // empty: always

    PanelItem withLabelColour(const QString &colour) &&;
    PanelItem withShades(Shades (*f)(const MyHomePageState &)) &&;
    PanelItem shownOnlyWhen(std::function<bool(const MyHomePageState &)> condition) &&;
};

PanelItem damageRow(const Label &label, Shades shades, DamageTriple MyHomePageState::*values);
PanelItem damageRow(const Label &label, Shades shades, DamageTriple (*values)(const MyHomePageState &));
PanelItem tile(PanelItem title, std::vector<PanelItem> children);
// A tile whose title is a column of rows, all in sight while it is closed.
PanelItem tile(std::vector<PanelItem> titleRows, std::vector<PanelItem> children);
// Label colour red unless changed.
PanelItem reactionRow(Reaction reaction, double times, Shades shades);
PanelItem textLine(const Label &label, double (*barValue)(const MyHomePageState &), double barDivisor,
                   const QString &barColour);
PanelItem gap();

// Label pieces: the translated key; key + ":(" + the field's shortest form + closing.
LabelPart figureOf(double MyHomePageState::*field);
Label keyLabel(const QString &key);
Label multiplierLabel(const QString &key, double MyHomePageState::*field,
                      const QString &closing = QStringLiteral("%)"));

// ---- Damage panels: what the panels draw ----

struct DamageRow {
    QString label;
    QString labelColour;
    QString ncColour;
    QString expColour;
    QString cColour;
    DamageTriple values;
    bool operator==(const DamageRow &) const = default;
};

struct PanelEntry {
    enum class Kind { Row, Tile, Text, Gap };
    Kind kind = Kind::Row;
    QString key;                     // stable while the character stays (from the declaration)
    DamageRow row;                   // Row; a Tile's title
    std::vector<DamageRow> titleBelow; // Tile: a title's further rows
    std::vector<PanelEntry> children; // Tile: the rows that open below the title
    QString text;                    // Text: the line, black
    double barLength = 0.0;          // Text: its bar, no bar scale
    QString barColour;
    bool operator==(const PanelEntry &) const = default;
};

struct CharacterPanels {
    std::vector<PanelEntry> normal; // "Normal ATK DMG Panel"
    std::vector<PanelEntry> skill;  // "Elemental Skill Panel"
    std::vector<PanelEntry> burst;  // "Elemental Burst Panel"
};

// ---- The unit ----

struct CharacterUnit {
    QString key;
    std::vector<MultiplierRow> multipliers;
    std::vector<AttackRow> attacks;
    void (*after)(MyHomePageState &) = nullptr; // sums and plain values, after the attacks
    std::vector<ControlDescriptor> talentControls;
    std::vector<ControlDescriptor> constellationControls;
    std::vector<PanelItem> normalPanel;
    std::vector<PanelItem> skillPanel;
    std::vector<PanelItem> burstPanel;

    void computeMultipliers(MyHomePageState &s) const;
    void computeDamage(MyHomePageState &s) const;
    // Ids are prefixed with the key ("hutao/flagchip:lowhpOn"), and each is
    // shown only while this character is current.
    OptionControls optionControls() const;
    CharacterPanels damageRows(const MyHomePageState &s, const Translations &tr) const;
};

// Characters in registry order, and one by its key (nullptr when none).
const std::vector<const CharacterUnit *> &characterUnits();
const CharacterUnit *characterUnit(QStringView key);
