#include "core/pictures/picturespec.h"

#include <QStringList>

PictureRequest parsePictureId(const QString &id)
{
    PictureRequest request;
    request.key = id.section(u'?', 0, 0);
    const QStringList options = id.section(u'?', 1).split(u'&');
    request.locale = options.value(0);
    request.plain = options.mid(1).contains(QStringLiteral("plain"));
    return request;
}

std::optional<PictureSpec> pictureForRequest(const PictureRequest &request, const PictureRule &rule)
{
    std::optional<PictureSpec> spec = rule ? rule(request.key) : std::nullopt;
    if (spec && request.plain) {
        spec->nameKey.clear();
        spec->captionKey.clear();
    }
    return spec;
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
