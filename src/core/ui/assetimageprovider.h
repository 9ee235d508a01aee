#pragma once
#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>

#include "core/i18n/localization.h"
#include "core/pictures/picturespec.h"

// image://assets/<key>[?<locale>]: our own drawing for every image key the game
// tables name, as the given rule picks it (equipment/pictures), rendered from SVG at the size asked
// (QML passes sourceSize times the device pixel ratio, so it stays crisp). The
// locale picks the language of captions and initials and makes a language
// switch load fresh pictures. A key no rule knows gets a plain picture tile.
class AssetImageProvider : public QQuickImageProvider {
public:
    explicit AssetImageProvider(PictureRule rule, QString langDir = QStringLiteral(":/Lumivane/assets/langs"));
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The same drawing without QML; `drawn` tells whether a rule drew it (false
    // for the plain tile of an unknown key).
    QImage render(const QString &id, const QSize &requestedSize, bool *drawn = nullptr);
    static QString resourcePath(const QString &id);

private:
    Translations translationsFor(const QString &locale);
    PictureRule m_rule;
    QString m_langDir;
    QMutex m_mutex; // requests arrive on loader threads
    QHash<QString, Translations> m_tables;
};

// Draws one picture into a transparent image of the given size.
QImage drawPicture(const PictureSpec &spec, const QSize &size, const Translations &tr);
