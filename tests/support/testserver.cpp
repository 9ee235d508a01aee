/*
 * Finds the REST server through environment variables and probes it with a blocking GET, which
 * spins a local event loop until the reply finishes or time runs out.
 */
#include "testserver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

int syncGet(const QString &url, QByteArray *body, int timeoutMs)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A backstop behind the transfer timeout: with 3000 ms the loop ends by about 3500 ms even if
    // finished never arrives.
    QTimer::singleShot(timeoutMs + 500, &loop, &QEventLoop::quit);
    loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (body)
        *body = reply->readAll();
    reply->abort();
    delete reply;
    return status.isValid() ? status.toInt() : 0;
}

TestServer testServer()
{
    TestServer s;
    // Only the server named: whichever answers on the service's port may be
    // the players' own, and the shell's token its token.
    s.url = qEnvironmentVariable("LUMIVANE_TEST_SERVER");
    s.readUrl = qEnvironmentVariable("LUMIVANE_TEST_SERVER_READ", s.url);
    s.token = qEnvironmentVariable("LUMIVANE_ACCESS_TOKEN");
    // An empty address short-circuits before any request; a separate read address must answer 200
    // too, and an identical one is not probed twice.
    s.running = !s.url.isEmpty() && syncGet(s.url + QStringLiteral("/api/version"), nullptr, 3000) == 200
        && (s.readUrl == s.url || syncGet(s.readUrl + QStringLiteral("/api/version"), nullptr, 3000) == 200);
    return s;
}
