#pragma once
#include "equipment/pieces/artifactpieces.h"
#include "main_screen/handlers/controldescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct MyHomePageState;

// The character card (level, talents, constellation) and the equipment cards
// (weapon, the two set slots, the five artifact pieces) as plain data.

// One integer slider of the cards: its field, the key of its label and its
// bounds. The divisions are chosen so that truncating each stop gives exactly
// the keys of the level tables (level 1, 10, ..., 90; weapon level 1, 5, ...,
// 90; piece level 1, 4, 8, 12, 16, 20).
struct CardSlider {
    QString field;
    QString labelKey;
    SliderRange range;
};

// Top to bottom: "Lv", the three talent levels, "Constellation".
const std::vector<CardSlider> &characterCardSliders();
// "Lv" (weapon level), "Refinement".
const std::vector<CardSlider> &weaponCardSliders();

inline constexpr SliderRange kPieceStarRange{4, 5, 1};
inline constexpr SliderRange kPieceLevelRange{1, 20, 5};

// One item of a main-stat drop-down: the category code, the key of its text,
// whether "%" follows, and the text size in points.
struct MainStatItem {
    int code;
    QString key;
    bool percent;
    int pointSize;
};

// The items of a piece's main-stat drop-down in order; none for the flower,
// the plume or an unknown piece.
QList<MainStatItem> mainStatItems(int piece);

// The descriptor of a card slider; its label is the key, ": " and the field.
ControlDescriptor cardSliderControl(const CardSlider &slider);
std::vector<ControlDescriptor> characterCardControls();
std::vector<ControlDescriptor> weaponCardControls();

// A piece's controls: star slider, level slider, and for the sands, goblet and
// circlet the main-stat drop-down.
std::vector<ControlDescriptor> pieceControls(int piece);
// The tap on a piece's icon (every piece's does the same: a console line).
ControlDescriptor pieceIconControl(int piece);

// One line of a sub-stat summary, for piece N: shown while the switch
// "stat<N><name>On" is on, as the translation of the key, the separator and
// the value of "stat<N><name>".
struct SubStatLine {
    QString name;      // "atkpercent", "CRpercent", "EM", ...
    QString key;       // "ATK"
    QString separator; // "%:" or ":"
    bool integer;      // flat stats and Elemental Mastery are whole numbers
};

// The order of the summary lines (not the order of the switches in the record).
const std::array<SubStatLine, 10> &subStatLineOrder();

// The summary card of a piece: "Please click to set stats" when no sub stat
// is switched on, else one line per switched-on sub stat in the fixed order.
QStringList subStatSummary(const MyHomePageState &state, int piece, const Translate &tr);

struct CharacterCardView {
    QString splashImage; // asset path; empty for a character the roster lacks
    QString elementIcon; // asset path; empty when the element has none
    QString name;        // translated character key
};
CharacterCardView characterCardView(const MyHomePageState &state, const Translate &tr);

struct EquipmentCardsView {
    QString weaponImage; // empty for an id the picture map lacks
    QString setAImage;
    QString setBImage;
    QString setLabel;    // "2 set", translated
};
EquipmentCardsView equipmentCardsView(const MyHomePageState &state, const Translate &tr);

struct PieceView {
    int piece;
    QString name;          // translated name key
    QString icon;
    QString fixedMainStat; // translated; empty where a drop-down stands
    QList<int> mainStatPointSizes; // one per drop-down item
    QStringList summary;
    bool summaryIsPrompt = false; // the prompt, a sentence that may wrap; sub-stat lines never do
};
PieceView pieceView(const MyHomePageState &state, int piece, const Translate &tr);
