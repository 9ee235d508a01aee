#include "assetimageprovider.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString AssetImageProvider::resourcePath(const QString &id)
{
    QString clean = id;
    if (clean.startsWith(QLatin1String("images/")))
        clean = clean.mid(7);
    // Only plain relative names: nothing may climb out of the asset folder.
    if (clean.contains(QLatin1String("..")) || clean.startsWith(u'/'))
        return {};
    return QStringLiteral(":/Lumivane/assets/images/") + clean;
}

QImage AssetImageProvider::requestImage(const QString &rawId, QSize *size, const QSize &requestedSize)
{
    // "<path>?blank": a backdrop that shows nothing when we ship no picture.
    const bool blank = rawId.endsWith(QLatin1String("?blank"));
    const QString id = blank ? rawId.chopped(6) : rawId;
    const QString path = resourcePath(id);
    QImage image;
    if (!path.isEmpty() && QFile::exists(path))
        image.load(path);
    if (image.isNull() && blank) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else if (image.isNull()) {
        const QSize s(requestedSize.width() > 0 ? requestedSize.width() : 128,
                      requestedSize.height() > 0 ? requestedSize.height() : 128);
        image = QImage(s, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xEE, 0xEE, 0xEE));
        QPainter p(&image);
        p.setPen(QColor(0xBD, 0xBD, 0xBD));
        p.drawRect(0, 0, s.width() - 1, s.height() - 1);
        p.setPen(QColor(0x75, 0x75, 0x75));
        QFont f = p.font();
        f.setPixelSize(std::max(8, s.height() / 8));
        p.setFont(f);
        p.drawText(image.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                   QFileInfo(id).completeBaseName());
    } else if (requestedSize.isValid()) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size)
        *size = image.size();
    return image;
}
