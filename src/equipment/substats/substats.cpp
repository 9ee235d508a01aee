/*
 * Reads and edits the ten sub-stats of each artifact piece, which the state keeps as separate
 * named fields. A table of member pointers maps piece and row to the value, the tick flag and the
 * piece's count, while subStatRows gives the labels and maximums for the same row numbers. Readers
 * and editors go through members() or validSubStat first, so a bad piece or row yields an empty
 * result or zero and changes nothing. Ticking, stepping and sliding write to the state at once and
 * return a text for the caller.
 */
#include "equipment/substats/substats.h"

#include "core/controls/slidermap.h"
#include "core/format/format.h"
#include "core/i18n/localization.h"
#include "core/state/state.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
using S = MyHomePageState;

// One row's members; exactly one of decimal and whole is set.
struct RowMembers {
    // The pointer that is set also selects the type: decimal rows are stepped by 0.1 and whole
    // rows by 1.
    double S::*decimal;
    int S::*whole;
    bool S::*on;
};

// The fields of one piece; the count mirrors how many of its rows are ticked.
struct PieceMembers {
    std::array<RowMembers, kSubStatRows> rows;
    int S::*count;
};

// Pastes piece number and field name together: DECIMAL(1, atkpercent) refers to stat1atkpercent
// and its flag stat1atkpercentOn. A wrong name or type therefore fails to compile.
#define DECIMAL(n, f) RowMembers{&S::stat##n##f, nullptr, &S::stat##n##f##On}
#define WHOLE(n, f) RowMembers{nullptr, &S::stat##n##f, &S::stat##n##f##On}
// Same order as subStatRows().
#define PIECE(n)                                                                                        \
    PieceMembers{{DECIMAL(n, atkpercent), DECIMAL(n, hppercent), DECIMAL(n, defpercent),               \
                  DECIMAL(n, CRpercent), DECIMAL(n, CDpercent), WHOLE(n, EM), DECIMAL(n, ERpercent),   \
                  WHOLE(n, hp), WHOLE(n, atk), WHOLE(n, def)},                                         \
                 &S::stat##n##count}

const std::array<PieceMembers, kSubStatPieces> kPieces{PIECE(1), PIECE(2), PIECE(3), PIECE(4), PIECE(5)};

#undef PIECE
#undef WHOLE
#undef DECIMAL

// Pieces count from 1 and rows from 0, so only the piece is shifted: piece 2, row 5 is
// kPieces[1].rows[5], the whole number stat2EM.
const RowMembers *members(int piece, int row)
{
    if (!validSubStat(piece, row))
        return nullptr;
    return &kPieces[size_t(piece - 1)].rows[size_t(row)];
}

const SubStatRow &rowOf(int row)
{
    return subStatRows()[size_t(row)];
}

QString valueText(const S &s, const RowMembers &m)
{
    return m.decimal ? formatShortest(s.*m.decimal) : formatInt(s.*m.whole);
}

// Counts the flags themselves and not the stored count. It indexes without a check, so callers
// must have validated the piece.
int countOn(const S &s, int piece)
{
    int n = 0;
    for (const RowMembers &m : kPieces[size_t(piece - 1)].rows)
        n += (s.*m.on) ? 1 : 0;
    return n;
}
} // namespace

// The row number is the only link to the member table above, so both lists must be reordered
// together. The static array outlives every span handed out.
std::span<const SubStatRow> subStatRows()
{
    static const std::array<SubStatRow, kSubStatRows> rows{{
        {QStringLiteral("atkpercent"), QStringLiteral("ATK"), QStringLiteral("%:"), SubStatKind::Decimal, 34.8},
        {QStringLiteral("hppercent"), QStringLiteral("HP"), QStringLiteral("%:"), SubStatKind::Decimal, 34.8},
        {QStringLiteral("defpercent"), QStringLiteral("DEF"), QStringLiteral("%:"), SubStatKind::Decimal, 43.8},
        {QStringLiteral("CRpercent"), QStringLiteral("Critical Rate"), QStringLiteral("%:"), SubStatKind::Decimal, 23.4},
        {QStringLiteral("CDpercent"), QStringLiteral("Critical Damage"), QStringLiteral("%:"), SubStatKind::Decimal, 46.8},
        {QStringLiteral("EM"), QStringLiteral("Elemental Mastery"), QStringLiteral(":"), SubStatKind::Whole, 138},
        {QStringLiteral("ERpercent"), QStringLiteral("Energy Recharge"), QStringLiteral("%:"), SubStatKind::Decimal, 39},
        {QStringLiteral("hp"), QStringLiteral("HP"), QStringLiteral(":"), SubStatKind::Whole, 1794},
        {QStringLiteral("atk"), QStringLiteral("ATK"), QStringLiteral(":"), SubStatKind::Whole, 114},
        {QStringLiteral("def"), QStringLiteral("DEF"), QStringLiteral(":"), SubStatKind::Whole, 138},
    }};
    return rows;
}

bool validSubStat(int piece, int row)
{
    return piece >= 1 && piece <= kSubStatPieces && row >= 0 && row < kSubStatRows;
}

std::optional<double> subStatValue(const MyHomePageState &s, int piece, int row)
{
    const RowMembers *m = members(piece, row);
    if (!m)
        return std::nullopt;
    return m->decimal ? s.*m->decimal : double(s.*m->whole);
}

std::optional<bool> subStatOn(const MyHomePageState &s, int piece, int row)
{
    const RowMembers *m = members(piece, row);
    if (!m)
        return std::nullopt;
    return s.*m->on;
}

int subStatsOnCount(const MyHomePageState &s, int piece)
{
    if (!validSubStat(piece, 0))
        return 0;
    return countOn(s, piece);
}

QString subStatValueText(const MyHomePageState &s, int piece, int row)
{
    const RowMembers *m = members(piece, row);
    return m ? valueText(s, *m) : QString();
}

QString subStatLabel(const MyHomePageState &s, int piece, int row, const Translations &tr)
{
    const RowMembers *m = members(piece, row);
    if (!m)
        return {};
    const SubStatRow &rowDef = rowOf(row);
    return tr.tr(rowDef.labelKey) + rowDef.suffix + valueText(s, *m);
}

// Going through the one-decimal text removes binary residue: 0.2 + 0.1 gives 0.30000000000000004,
// which becomes 0.3. Without it, repeated steps would let the error build up.
double roundToTenths(double value)
{
    if (!std::isfinite(value))
        return value;
    double out = value;
    parseDouble(formatOneDecimal(value), out);
    return out;
}

bool subStatTickRefused(const MyHomePageState &s, int piece, int row, bool checked)
{
    // Validity is tested first because countOn would index out of range. Unticking a valid row is
    // never refused, even at the limit, while ticking there is.
    return !validSubStat(piece, row) || (checked && countOn(s, piece) >= kMaxSubStatsOn);
}

std::optional<QString> tickSubStat(MyHomePageState &s, int piece, int row, bool checked)
{
    if (subStatTickRefused(s, piece, row, checked))
        return std::nullopt;
    // Cannot be null, as the refusal test has already turned down a piece or row that does not
    // exist.
    const RowMembers &m = *members(piece, row);
    s.*m.on = checked;
    // Kept equal to the flags, so a record that set flags cannot leave it off.
    s.*kPieces[size_t(piece - 1)].count = countOn(s, piece);
    return valueText(s, m);
}

// Only the sign of direction counts, not its size. At a bound the value stays as it is, but a text
// is still returned; nullopt means a bad row or direction 0.
std::optional<QString> stepSubStat(MyHomePageState &s, int piece, int row, int direction)
{
    const RowMembers *m = members(piece, row);
    if (!m || direction == 0)
        return std::nullopt;
    const double maximum = rowOf(row).maximum;
    if (m->decimal) {
        double &v = s.*m->decimal;
        // A value outside the range is not pulled back in: one above the maximum can only be
        // stepped down, one below zero only up.
        if (direction < 0 && v > 0)
            v = roundToTenths(v - 0.1);
        else if (direction > 0 && v < maximum)
            v = roundToTenths(v + 0.1);
        return formatShortest(v);
    }
    int &v = s.*m->whole;
    if (direction < 0 && v > 0)
        --v;
    else if (direction > 0 && v < maximum)
        ++v;
    // Whole rows answer with this fixed text, whereas decimal rows return the value.
    return QStringLiteral("new");
}

std::optional<QString> slideSubStat(MyHomePageState &s, int piece, int row, double position)
{
    const RowMembers *m = members(piece, row);
    // Infinity and NaN must stop here, since clamping would turn infinity into the maximum and let
    // NaN through.
    if (!m || !std::isfinite(position))
        return std::nullopt;
    // For the ATK% row a position of 40 becomes 34.8 and one of 12.34 is stored as 12.3.
    const double onTrack = std::clamp(position, 0.0, rowOf(row).maximum);
    if (m->decimal) {
        s.*m->decimal = roundToTenths(onTrack);
    } else {
        // Whole rows are truncated, not rounded; if that yields no number, the state keeps its old
        // value.
        const auto whole = truncateSliderValue(onTrack);
        if (!whole)
            return std::nullopt;
        s.*m->whole = *whole;
    }
    return valueText(s, *m);
}

std::optional<QString> tapSubStat(const MyHomePageState &s, int piece, int row)
{
    const RowMembers *m = members(piece, row);
    if (!m)
        return std::nullopt;
    return valueText(s, *m);
}

double subStatSliderPosition(const MyHomePageState &s, int piece, int row)
{
    const auto v = subStatValue(s, piece, row);
    if (!v)
        return 0.0;
    // Only the thumb is fitted to the track; the stored value is not changed.
    return sliderThumbPosition(SliderRange{0.0, rowOf(row).maximum, 0}, *v);
}
