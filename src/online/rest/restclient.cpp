#include "online/rest/restclient.h"

#include "core/config.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

RestConfig RestConfig::fromAppConfig()
{
    const AppConfig &c = appConfig();
    return {c.serverUrl, c.websiteUrl, c.accessToken};
}

bool tokenMaySendTo(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString noReplyText(NoReply why)
{
    switch (why) {
    case NoReply::Unreachable:
        break;
    case NoReply::Silent:
        return QStringLiteral("The server did not answer");
    case NoReply::Insecure:
        return QStringLiteral("The secure connection to the server failed");
    case NoReply::Garbled:
        return QStringLiteral("The server's reply could not be read");
    }
    return QStringLiteral("The server could not be reached");
}

void boundExchange(QNetworkReply *reply, int wholeMs)
{
    // Owned by the reply: gone with it, and never fires for a finished one.
    auto *bound = new QTimer(reply);
    bound->setSingleShot(true);
    bound->setTimerType(Qt::PreciseTimer);
    QObject::connect(bound, &QTimer::timeout, reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, bound, &QTimer::stop);
    bound->start(wholeMs);
}

namespace {
NoReply noReplyOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    // The stall and whole-exchange bounds abort the reply, which Qt reports
    // as cancelled.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyConnectionClosedError:
        return NoReply::Silent;
    case QNetworkReply::SslHandshakeFailedError:
        return NoReply::Insecure;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownContentError:
        return NoReply::Garbled;
    default:
        return NoReply::Unreachable;
    }
}

void finish(QNetworkReply *reply, QObject *context, HttpDone done, int wholeMs)
{
    boundExchange(reply, wholeMs);
    // Freed even when the context is gone before the answer.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        HttpResult result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Cut off by a bound after its headers came, it is still no answer.
        const bool cutOff = reply->error() == QNetworkReply::OperationCanceledError
            || reply->error() == QNetworkReply::TimeoutError;
        result.status = status.isValid() && !cutOff ? status.toInt() : 0;
        // A reply cut off at a bound is closed: nothing to read.
        if (reply->isOpen())
            result.body = reply->readAll();
        if (result.status == 0) {
            result.transportError = reply->errorString();
            result.noReply = noReplyOf(reply->error());
        }
        done(result);
    });
}
} // namespace

void httpGet(QNetworkAccessManager &network, const QUrl &url, QObject *context, HttpDone done, int stallMs,
             int wholeMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(stallMs);
    finish(network.get(request), context, std::move(done), wholeMs);
}

void httpPost(QNetworkAccessManager &network, const QUrl &url, const HttpHeaders &headers, const QByteArray &body,
              QObject *context, HttpDone done, int stallMs, int wholeMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(stallMs);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A redirect is the answer, never followed: following it would send the
    // body and its headers (the upload's token) wherever the reply points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    finish(network.post(request, body), context, std::move(done), wholeMs);
}
