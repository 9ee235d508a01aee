#include "core/pictures/picturedesign.h"

#include <QStringList>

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
