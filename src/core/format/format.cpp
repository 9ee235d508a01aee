#include "core/format/format.h"

#include <charconv>
#include <cmath>

namespace {
QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}
} // namespace

QString formatShortest(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    char buf[512];
    // Fixed notation without precision is the shortest text that round-trips.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString formatOneDecimal(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Below 1e14 the one-decimal text has at most 15 significant digits, so
    // reading it back and printing the shortest form gives that text again:
    // it is printed directly (the page prints hundreds of these per change).
    if (value == 0)
        return QStringLiteral("0.0"); // negative zero too
    if (std::fabs(value) < 1e14) {
        char buf[40];
        const double quarters = value * 4; // exact
        if (quarters == std::trunc(quarters) && std::fmod(quarters, 2.0) != 0) {
            // x.25 and x.75 are exact ties: away from zero, as QString::number rounds.
            const qint64 tenths = qint64(std::fabs(quarters)) * 5 / 2 + 1;
            return (value < 0 ? QStringLiteral("-") : QString()) + QString::number(tenths / 10) + u'.' +
                   QString::number(tenths % 10);
        }
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
        return QString::fromLatin1(buf, int(res.ptr - buf));
    }
    return formatShortest(QString::number(value, 'f', 1).toDouble());
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    return QString::number(value, 'f', decimals);
}

QString formatInt(qint64 value)
{
    return QString::number(value);
}

QString formatTenths(qint64 tenths)
{
    const quint64 magnitude = tenths < 0 ? 0 - quint64(tenths) : quint64(tenths);
    return (tenths < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10) + u'.'
           + QString::number(magnitude % 10);
}

bool parseDouble(const QString &text, double &out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        out = v;
    return ok;
}

bool parseInt(const QString &text, qint64 &out)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok)
        out = v;
    return ok;
}
