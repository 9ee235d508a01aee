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
