#pragma once
#include <QString>
#include <QtGlobal>

// Number texts shown to the user. All of them are locale-independent.

// Shortest decimal that reads back exactly; whole reals keep ".0" (100.0),
// never exponent notation; NaN / Infinity / -Infinity for non-finite values.
QString formatShortest(double value);

// Rounded to one decimal (half away from zero on the exact binary value),
// then printed in the shortest form: 7.26 -> "7.3", 12 -> "12.0".
QString formatOneDecimal(double value);

// Exactly n decimals, ties away from zero.
QString formatFixed(double value, int decimals);

QString formatInt(qint64 value);

// A whole number of tenths as its exact decimal, always one decimal place:
// 18 -> "1.8", 40 -> "4.0", -5 -> "-0.5". Figures such as 0.9 + 0.3 x 3 are
// counted in tenths so they print the decimal meant, not the nearest double's
// digits (1.7999999999999998).
QString formatTenths(qint64 tenths);

// Parsing that ignores the C locale; returns false when the text is no number.
bool parseDouble(const QString &text, double &out);
bool parseInt(const QString &text, qint64 &out);
