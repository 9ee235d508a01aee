/*
 * Fetches the picture an image id names and hands back an image in every case. requestImage() gets
 * the address from the id, waits for the reply in an event loop of its own, decodes the bytes and
 * falls back to placeholder() when that gives nothing. Calls share no changing state, since each
 * makes its own network manager.
 */
#include "netimageprovider.h"

#include "core/platform/urlopener.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTimer>

Q_LOGGING_CATEGORY(lcNetImage, "lumivane")

NetImageProvider::NetImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

QUrl NetImageProvider::addressOf(const QString &id)
{
    const QUrl url(QUrl::fromPercentEncoding(id.toUtf8()));
    // An empty QUrl is not valid, which makes requestImage() skip the fetch.
    return isWebUrl(url) ? url : QUrl();
}

QImage NetImageProvider::placeholder(const QSize &requestedSize, bool bare)
{
    // Each side falls back by itself: a request for 100 by 0 gives 100 by 180.
    const QSize s(requestedSize.width() > 0 ? requestedSize.width() : 320,
                  requestedSize.height() > 0 ? requestedSize.height() : 180);
    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    if (bare) {
        // A new QImage holds uninitialised pixels, so even the transparent one must be filled.
        image.fill(Qt::transparent);
        return image;
    }
    image.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter p(&image);
    p.setPen(QColor(0xBD, 0xBD, 0xBD));
    // drawRect() outlines one pixel more than the size given, so the 1 taken off keeps the right
    // and bottom edges inside.
    p.drawRect(0, 0, s.width() - 1, s.height() - 1);
    return image;
}

QImage NetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Runs on the picture loader's thread: a blocking fetch here holds up
    // no window.
    QImage image;
    static const QString barePrefix = QStringLiteral("bare/");
    const bool bare = id.startsWith(barePrefix);
    const QUrl url = addressOf(bare ? id.mid(barePrefix.size()) : id);
    if (url.isValid()) {
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(kTimeoutMs);
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            // The total is -1 while the server has not told it, so the received bytes are checked
            // too. abort() emits finished, which ends the loop below.
            if (received > kMaxBytes || total > kMaxBytes)
                reply->abort();
        });
        // The transfer timeout counts time without progress, so a slow trickle could go on past
        // it; this ends the wait after 21 seconds in all.
        QTimer::singleShot(kTimeoutMs + 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // After that last timer the reply is unfinished but may still say NoError, so both tests
        // are needed.
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
        else
            qCInfo(lcNetImage).noquote() << "picture not loaded:" << url.toDisplayString() << reply->errorString();
        reply->abort();
        delete reply;
    }
    if (image.isNull())
        image = placeholder(requestedSize, bare);
    // The size reported is the one before scaling, so this must stay above the next step.
    if (size)
        *size = image.size();
    // The shape is kept: 400 by 200 asked for as 100 by 100 becomes 100 by 50. With one side zero
    // the image stays unscaled.
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
