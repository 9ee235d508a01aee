#pragma once
#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>
#include <QRectF>

#include "core/i18n/localization.h"
#include "core/pictures/picturedesign.h"

// image://assets/<key>[?<locale>[&plain]]: our own drawing for every image key
// the game tables name, as the given rule picks it (equipment/pictures),
// rendered from SVG at the size asked (QML passes sourceSize times the device
// pixel ratio, so it stays crisp). The id's options (parsePictureId) pick the
// language of captions and initials, so a language switch loads fresh
// pictures, or leave the lettering out. A key no rule knows gets a plain tile.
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

// Where a character picture of that size puts its initials; empty when it
// shows none (a plain request, or not a character).
QRectF initialsBox(const PictureDesign &design, const QSizeF &size);
// The same place whether or not the picture shows them (a plain picture keeps
// the colours it would have under them).
QRectF initialsArea(const PictureDesign &design, const QSizeF &size);
// The colour a character picture of that swatch has under its initials, and
// the ink they are drawn in there (the one that reads at 4.5:1).
QString initialsGround(Swatch swatch);
QString initialsInk(Swatch swatch);

// The initials a character picture shows in that language, told apart from
// its rivals' (empty for none).
QString initialsShown(const PictureDesign &design, const Translations &tr);

// Where a weapon or set picture of that size may write its caption (unless the
// caption would be too small to read there); empty when it writes none (too
// small a weapon picture, a plain request, or another kind).
QRectF captionBox(const PictureDesign &design, const QSizeF &size);

// Draws one picture into a transparent image of the given size.
QImage drawPicture(const PictureDesign &design, const QSize &size, const Translations &tr);
