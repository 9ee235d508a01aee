#pragma once
#include <QQuickImageProvider>

// image://net/<percent-encoded web address>: a picture from the web, fetched
// off the UI thread with a size cap and a time limit. A picture that cannot
// be had (not http/https, unreachable, too large, not an image) comes back as
// a plain placeholder, so a page without network still lays out; asked for as
// image://net/bare/<address>, as a fully transparent picture of that size.
class NetImageProvider : public QQuickImageProvider {
public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kTimeoutMs = 20000;
    NetImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    // The address an id names; empty unless it is a web address.
    static QUrl addressOf(const QString &id);
    // The grey picture of one that could not be had (transparent when `bare`).
    static QImage placeholder(const QSize &requestedSize, bool bare = false);
};
