/*
 * Decides what a number field shows after an edit and which number its text stands for. The rules
 * compare with the old text to tell whether the edit changed anything, while the readers return
 * zero for text they cannot use instead of reporting an error.
 */
#include "textrules.h"

#include "core/format/format.h"

#include <limits>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype decimalPrefixLength(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    if (i == 0)
        return 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (int decimals = 0; decimals < 2 && i < text.size() && isAsciiDigit(text[i]); ++decimals)
            ++i;
    }
    return i;
}

} // namespace

TextEdit applyDigitRule(const QString &oldText, const QString &newText, int maxLength)
{
    QString digits;
    digits.reserve(newText.size());
    for (QChar c : newText)
        if (isAsciiDigit(c))
            digits.append(c);
    // With a limit of 3, typing a fourth digit into "123" keeps "123", while pasting "4567" over
    // "12" gives "456". A maxLength of 0 means no limit.
    if (maxLength > 0 && digits.size() > maxLength)
        digits = oldText.size() == maxLength ? oldText : digits.left(maxLength);
    return {digits, digits != oldText};
}

TextEdit applyDecimalRule(const QString &oldText, const QString &newText)
{
    const qsizetype kept = decimalPrefixLength(newText);
    if (kept == 0 && !newText.isEmpty())
        return {oldText, false};
    const QString text = newText.left(kept);
    return {text, text != oldText};
}

int readWholeText(const QString &text)
{
    if (text.isEmpty())
        return 0;
    qint64 value = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return 0;
        value = value * 10 + (c.unicode() - u'0');
        // Tested after each digit, so value cannot overflow qint64 however long the text is.
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return int(value);
}

double readDecimalText(const QString &text)
{
    double value = 0.0;
    if (text.isEmpty() || !parseDouble(text, value))
        return 0.0;
    return value;
}
