#include "core/pictures/picturespec.h"

#include <QStringList>

QString initialsOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QChar first = trimmed.front();
    const bool cjk = first.script() == QChar::Script_Han || first.script() == QChar::Script_Hiragana
        || first.script() == QChar::Script_Katakana || first.script() == QChar::Script_Hangul;
    if (cjk && !trimmed.contains(u' '))
        return trimmed.left(2);
    const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < words.size() && out.size() < 2; ++i)
        out += words[i].front().toUpper();
    return out;
}
