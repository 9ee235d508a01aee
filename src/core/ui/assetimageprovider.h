#pragma once
#include <QQuickImageProvider>

// image://assets/<path>: the file under assets/images/ when we ship one, else a
// plain placeholder tile with the file's name, since we ship no art we did not make.
class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    static QString resourcePath(const QString &id);
};
