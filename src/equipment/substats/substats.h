#pragma once
#include <QString>
#include <optional>
#include <span>

struct MyHomePageState;
class Translations;

// The sub stats of the five artifact pieces (1 flower, 2 plume, 3 sands,
// 4 goblet, 5 circlet): ten rows per piece, each a value and an on-flag, and
// a counter of the flags that are on. At most four rows of a piece are on.

enum class SubStatKind { Decimal, Whole };

struct SubStatRow {
    QString field;    // the name after "stat<piece>": "atkpercent" -> stat1atkpercent, stat1atkpercentOn
    QString labelKey; // translation key of the row's label
    QString suffix;   // "%:" or ":"
    SubStatKind kind;
    double maximum; // the right arrow and the slider stop here; the left ones at 0
};

inline constexpr int kSubStatPieces = 5;
inline constexpr int kSubStatRows = 10;
inline constexpr int kMaxSubStatsOn = 4;

// The ten rows in the order the editor shows them.
std::span<const SubStatRow> subStatRows();

// Row 0..9 of piece 1..5; nothing outside those ranges.
bool validSubStat(int piece, int row);

// The row's value (a whole row's as a double) and its flag; nothing for a
// piece or row that does not exist.
std::optional<double> subStatValue(const MyHomePageState &s, int piece, int row);
std::optional<bool> subStatOn(const MyHomePageState &s, int piece, int row);
// How many of the piece's ten flags are on.
int subStatsOnCount(const MyHomePageState &s, int piece);

// The value as the row shows it: a whole number in plain digits, a decimal in
// its shortest form with at least one decimal (0.0, 12.3).
QString subStatValueText(const MyHomePageState &s, int piece, int row);
// Translated label, suffix and value with nothing between ("ATK%:34.8").
QString subStatLabel(const MyHomePageState &s, int piece, int row, const Translations &tr);

// The number nearest the value with one decimal, ties away from zero, judged
// on the exact binary value: what printing with one decimal and reading the
// text back gives (0.1 + 0.1 + 0.1 -> exactly 0.3, 12.25 -> 12.3).
double roundToTenths(double value);

// Every editor action returns the text to hand to setLabel, or nothing when
// setLabel must not be called (a refused tick, an unknown row).

// Check box: checked is the new tick state. The four-on rule counts the
// piece's flags that are on (not the stored counter, which a build record or
// an import can leave behind), and the counter is set to the count after the
// change. A tick with four on changes nothing and returns nothing.
std::optional<QString> tickSubStat(MyHomePageState &s, int piece, int row, bool checked);
// Whether tickSubStat would refuse this click (leaving the state as it is).
bool subStatTickRefused(const MyHomePageState &s, int piece, int row, bool checked);

// Left (direction < 0) or right (direction > 0) arrow: one step (0.1 on a
// decimal row, then rounded to tenths; 1 on a whole row) when the value is
// above 0 or below the maximum, else nothing changes. The bounds are tested,
// not clamped: a value a record stored outside them stays until stepped back.
// Returns the value text (decimal row) or "new" (whole row), changed or not.
std::optional<QString> stepSubStat(MyHomePageState &s, int piece, int row, int direction);

// Slider at position (taken at the nearest end when off the 0..maximum
// track): a decimal row stores it rounded to tenths, a whole row truncated
// toward zero. Returns the new value text; nothing for a non-finite position.
std::optional<QString> slideSubStat(MyHomePageState &s, int piece, int row, double position);

// A tap on the row outside its controls: nothing changes; the value text.
std::optional<QString> tapSubStat(const MyHomePageState &s, int piece, int row);

// Where the row's continuous slider (0..maximum) shows the stored value: the
// value clamped to the track; the stored value itself is left alone.
double subStatSliderPosition(const MyHomePageState &s, int piece, int row);
