#include "online/appwidget/maskedtext.h"

#include <algorithm>

QString maskOf(const QString &text)
{
    return QString(text.size(), kMaskChar);
}

MaskedEdit applyMaskedEdit(const QString &text, const QString &shown, int cursor)
{
    const qsizetype oldLen = text.size();
    const qsizetype newLen = shown.size();
    const qsizetype at = std::clamp<qsizetype>(cursor, 0, newLen);
    // The untouched end: everything after the cursor, as long as the old text had it.
    const qsizetype tail = std::min(newLen - at, oldLen);
    const qsizetype oldEnd = oldLen - tail;
    // The untouched start: the common prefix of the old mask and the new text.
    qsizetype start = 0;
    const qsizetype limit = std::min(oldEnd, at);
    while (start < limit && shown.at(start) == kMaskChar)
        ++start;
    const QString inserted = shown.mid(start, at - start);
    const QString result = text.left(start) + inserted + text.mid(oldEnd);
    return {result, maskOf(result)};
}
