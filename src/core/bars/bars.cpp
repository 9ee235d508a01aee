/*
 * Turns numbers and page state into plain structs of text, colour and bar length. Each length goes
 * through drawnBarLength, so no struct built here carries a negative or non-finite one. Damage
 * blocks come together in one overload of builddamagebarwithcrit: the triple version unpacks
 * stored results into it, and the B version first computes its three values with calcDMG. Nothing
 * is cached, so a change of state or language shows only once the structs are built again.
 */
#include "core/bars/bars.h"

#include "core/data/roster.h"
#include "core/format/format.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "core/state/state.h"

#include <cmath>

// The finite test comes first because NaN compares false with 0 and would pass the sign test
// alone.
double drawnBarLength(double length)
{
    // A negative DMG bonus or crit rate gives a negative length; draw nothing.
    if (!std::isfinite(length) || length < 0)
        return 0.0;
    return length;
}

StatBar buildstatbar(const MyHomePageState &s, const QString &colour, double value)
{
    // With statbarscale 10, a value of 700 gives 700 / 7 * 10 / 10 = 100 pixels.
    return {colour, drawnBarLength(value / 7 * s.statbarscale / 10)};
}

StatBar buildstatbarhp(const MyHomePageState &s, const QString &colour, double value)
{
    // HP runs much higher than ATK or DEF, hence the larger divisor: 7500 at scale 10 gives 100
    // pixels, as 700 does for a flat stat.
    return {colour, drawnBarLength(value / 75 * s.statbarscale / 10)};
}

StatBar buildstatbarpercent(const QString &colour, double value)
{
    return {colour, drawnBarLength(value * 2)};
}

namespace {

// Shared by damage blocks and labelled bars so that their lengths compare directly: at
// damagebarscale 10, 5000 damage is 100 pixels long.
double damageBarLength(const MyHomePageState &s, double value)
{
    return drawnBarLength(value / 50 * s.damagebarscale / 10);
}

// The text keeps the sign of a negative value; only the bar is cut to 0.
DamageValue damageValue(const MyHomePageState &s, const QString &colour, double value)
{
    return {value, formatOneDecimal(value), colour, damageBarLength(s, value)};
}

} // namespace

LabelledBar buildstatbarwithstat(const MyHomePageState &s, const QString &label, const QString &colour,
                                 double value)
{
    return {label, colour, damageBarLength(s, value)};
}

DamageBlockCaptions damageBlockCaptions(const Translations &tr)
{
    const QString colon = QStringLiteral(":");
    // The colon is joined on after translation, so the lookup keys must stay without it.
    return {tr.tr(QStringLiteral("Non-Crit")) + colon, tr.tr(QStringLiteral("Expectation")) + colon,
            tr.tr(QStringLiteral("Crit")) + colon};
}

DamageBlock builddamagebarwithcrit(const MyHomePageState &s, const QString &labelColour, const QString &label,
                                   const QString &ncColour, const QString &expColour, const QString &cColour,
                                   double nc, double exp, double c)
{
    return {label, labelColour, damageValue(s, ncColour, nc), damageValue(s, expColour, exp),
            damageValue(s, cColour, c)};
}

DamageBlock builddamagebarwithcrit(const MyHomePageState &s, const QString &labelColour, const QString &label,
                                   const QString &ncColour, const QString &expColour, const QString &cColour,
                                   const DamageTriple &triple)
{
    return builddamagebarwithcrit(s, labelColour, label, ncColour, expColour, cColour, triple.nc, triple.exp,
                                  triple.c);
}

DamageBlock builddamagebarwithcritB(const MyHomePageState &s, const QString &labelColour, const QString &label,
                                    const QList<BaseSectionItem> &items, Element element, AttackKind kind,
                                    double factor)
{
    // Every element has a swatch; grey only guards a table that lost a row.
    const Swatch swatch = elementColor(elementKey(element)).value_or(Swatch::Grey);
    // The factor multiplies the finished result, flat addends included: a calcDMG result of 2000
    // with factor 1.5 is shown as 3000.
    const double nc = calcDMG(s, items, element, kind, CritMode::NC) * factor;
    const double exp = calcDMG(s, items, element, kind, CritMode::Exp) * factor;
    const double c = calcDMG(s, items, element, kind, CritMode::C) * factor;
    return builddamagebarwithcrit(s, labelColour, label, swatchColor(swatch, 500), swatchColor(swatch, 700),
                                  swatchColor(swatch, 900), nc, exp, c);
}

StatRow buildStatRow(const QString &colour, const QString &label, const QString &value)
{
    return {colour, label, value};
}
