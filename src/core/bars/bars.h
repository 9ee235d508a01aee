#pragma once
#include "core/damage/damage.h"

#include <QList>
#include <QString>

struct MyHomePageState;
struct DamageTriple;
class Translations;

// View models of the result bars and stat rows. Colours are "#RRGGBB" texts,
// lengths logical pixels (the bar is 20 high and animates to a new length).
// A negative or non-finite length is drawn as 0.

// One bar of a segmented stat bar, or a standalone percentage bar.
struct StatBar {
    QString colour;
    double length = 0.0;
    bool operator==(const StatBar &) const = default;
};

// Flat stats (ATK and DEF parts): value / 7 x statbarscale / 10.
StatBar buildstatbar(const MyHomePageState &s, const QString &colour, double value);
// HP parts: value / 75 x statbarscale / 10.
StatBar buildstatbarhp(const MyHomePageState &s, const QString &colour, double value);
// Percentages: value x 2, whatever the scales.
StatBar buildstatbarpercent(const QString &colour, double value);

// A label (drawn black) above one bar: value / 50 x damagebarscale / 10.
struct LabelledBar {
    QString label;
    QString colour;
    double length = 0.0;
    bool operator==(const LabelledBar &) const = default;
};
LabelledBar buildstatbarwithstat(const MyHomePageState &s, const QString &label, const QString &colour,
                                 double value);

// One of a damage block's three values: its text (one decimal), colour, and
// bar length (value / 50 x damagebarscale / 10).
struct DamageValue {
    double value = 0.0;
    QString text;
    QString colour;
    double length = 0.0;
    bool operator==(const DamageValue &) const = default;
};

// A labelled damage block: the label row, the non-crit / expectation / crit
// texts, and three bars stacked with the non-crit one on top.
struct DamageBlock {
    QString label;
    QString labelColour;
    DamageValue nc;
    DamageValue exp;
    DamageValue c;
    bool operator==(const DamageBlock &) const = default;
};

// The captions between a block's values, the same for every block: the
// translations of "Non-Crit", "Expectation" and "Crit", each followed by ":".
struct DamageBlockCaptions {
    QString nonCrit;
    QString expectation;
    QString crit;
    bool operator==(const DamageBlockCaptions &) const = default;
};
DamageBlockCaptions damageBlockCaptions(const Translations &tr);

DamageBlock builddamagebarwithcrit(const MyHomePageState &s, const QString &labelColour, const QString &label,
                                   const QString &ncColour, const QString &expColour, const QString &cColour,
                                   double nc, double exp, double c);
// The same from a stored result triple.
DamageBlock builddamagebarwithcrit(const MyHomePageState &s, const QString &labelColour, const QString &label,
                                   const QString &ncColour, const QString &expColour, const QString &cColour,
                                   const DamageTriple &triple);
// Values from calcDMG in the three crit modes, each times `factor` (1.0 for a
// plain hit, the reaction multiplier for an amplified one), coloured with the
// element's swatch at shades 500, 700 and 900.
DamageBlock builddamagebarwithcritB(const MyHomePageState &s, const QString &labelColour, const QString &label,
                                    const QList<BaseSectionItem> &items, Element element, AttackKind kind,
                                    double factor);

// A legend row: a 10 x 10 square of the colour, then the label above the value.
struct StatRow {
    QString colour;
    QString label;
    QString value;
    bool operator==(const StatRow &) const = default;
};
StatRow buildStatRow(const QString &colour, const QString &label, const QString &value);

// A bar length as drawn: negative and non-finite lengths become 0.
double drawnBarLength(double length);
