#pragma once
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

struct MyHomePageState;

// The stats a card row can raise. Each has a fixed label and fixed increments.
enum class GainStat { Atk, CritRate, CritDamage, HP, Def, EnergyRecharge, EM, DamageBonus, ResDebuff, HealingBonus };

// A stat's label key and the increment texts of its halves. Single rows
// (Damage Bonus, RES debuff, Healing Bonus) have only the "+10%" half.
struct GainIncrements {
    QStringView label;
    QStringView tenText;  // left half, black
    QStringView rollText; // right half (one max roll), empty for single rows
    double ten = 0.0;     // the left half's amount: a fraction of the base stat or points
    double roll = 0.0;
};
const GainIncrements &gainIncrements(GainStat stat);
bool isPaired(GainStat stat);

// One row: the gain of the left half and, on paired rows, of the right half.
struct StatGainRow {
    GainStat stat;
    double left = 0.0;
    std::optional<double> right;
    friend bool operator==(const StatGainRow &, const StatGainRow &) = default;
};

// A part of a card's target line: a translation key, or a literal ("/").
struct TargetPart {
    QStringView text;
    bool translated = true;
};

// One card of the dialog as the current state makes it.
struct AnalysisCard {
    QString key;          // "<character>:<n>", n counting the character's cards from 1
    bool message = false; // the "no analysis" card: icon and message, no rows
    bool icon = true;
    int width = 500;
    int height = 500;
    std::vector<TargetPart> target;
    std::vector<StatGainRow> rows;
};

// The cards of `currentcharacter`, in the table's order: every condition is
// tested on its own, so "tartaglia" gets two cards and "diy" none.
std::vector<AnalysisCard> analysisCards(const MyHomePageState &s);
