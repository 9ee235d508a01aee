#include "core/pictures/picturedesign.h"

#include <QStringList>
#include <algorithm>

PictureRequest parsePictureId(const QString &id)
{
    PictureRequest request;
    request.key = id.section(u'?', 0, 0);
    const QStringList options = id.section(u'?', 1).split(u'&');
    request.locale = options.value(0);
    for (const QString &option : options.mid(1)) {
        if (option == QLatin1String("plain")) {
            request.plain = true;
        } else if (option.startsWith(QLatin1String("band="))) {
            const QStringList ends = option.mid(5).split(u',');
            bool topOk = false;
            bool bottomOk = false;
            const double top = ends.value(0).toDouble(&topOk);
            const double bottom = ends.value(1).toDouble(&bottomOk);
            // toDouble takes "nan" and "inf": the range test turns them away.
            if (ends.size() == 2 && topOk && bottomOk && top >= 0 && top < bottom && bottom <= 1)
                request.band = std::pair(top, bottom);
        }
    }
    return request;
}

std::optional<PictureDesign> pictureForRequest(const PictureRequest &request, const PictureRule &rule)
{
    std::optional<PictureDesign> design = rule ? rule(request.key) : std::nullopt;
    if (design && request.plain) {
        design->nameKey.clear();
        design->captionKey.clear();
    }
    if (design && request.band)
        design->initialsBand = request.band;
    return design;
}

QString initialsOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QChar first = trimmed.front();
    const bool kana = first.script() == QChar::Script_Hiragana || first.script() == QChar::Script_Katakana;
    const bool cjk = kana || first.script() == QChar::Script_Han || first.script() == QChar::Script_Hangul;
    if (cjk && !trimmed.contains(u' ')) {
        // Two kana of a spelled-out name are a fragment that can read as
        // another word ("カスタム" -> "カス", "scum"): a kana name shows its first
        // sound, with the small kana that belongs to it ("ティナリ" -> "ティ").
        if (kana) {
            static const QString small = QStringLiteral("ぁぃぅぇぉゃゅょゎァィゥェォャュョヮ");
            return trimmed.left(trimmed.size() > 1 && small.contains(trimmed[1]) ? 2 : 1);
        }
        return trimmed.left(2);
    }
    const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < words.size() && out.size() < 2; ++i)
        out += words[i].front().toUpper();
    return out;
}

QString initialsAmong(const QString &name, const QStringList &names)
{
    const QString own = initialsOf(name);
    const QString key = name.simplified().remove(u' ');
    QStringList alike{key};
    for (const QString &other : names) {
        const QString otherKey = other.simplified().remove(u' ');
        if (!alike.contains(otherKey) && initialsOf(other) == own)
            alike.append(otherKey);
    }
    if (alike.size() < 2 || own.isEmpty())
        return own;
    const bool han = key.front().script() == QChar::Script_Han;
    const bool latin = key.front().script() == QChar::Script_Latin;
    // The first place past the first letter or sound (past both characters in
    // Chinese) where every alike name has a letter of its own; a name that
    // has ended there counts as having one.
    qsizetype longest = 0;
    for (const QString &n : alike)
        longest = std::max(longest, n.size());
    for (qsizetype at = latin ? 1 : own.size(); at < longest; ++at) {
        QStringList letters;
        for (const QString &n : alike)
            letters.append(n.mid(at, 1).toLower());
        letters.removeDuplicates();
        if (letters.size() != alike.size())
            continue;
        if (han)
            return key.mid(at - 1, 2);
        const QString lead = latin ? own.left(1) : own;
        return lead + key.mid(at, 1).toLower();
    }
    return own;
}
