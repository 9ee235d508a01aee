#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

class QNetworkAccessManager;
class QObject;

// Where the maker's REST server and website are, and the app's upload token.
struct RestConfig {
    QString serverUrl;   // origin without a trailing slash
    QString websiteUrl;  // origin without a trailing slash
    QString accessToken; // sent only as the bearer token of a build upload
    static RestConfig fromAppConfig();
};

// The token travels only over HTTPS, or over plain HTTP to this machine.
bool tokenMaySendTo(const QUrl &url);

// Why a request ended without a reply, as a player would be told it.
enum class NoReply {
    Unreachable, // refused, no network, a name that does not resolve
    Silent,      // taken, then no answer within the bound, or hung up on
    Insecure,    // the secure connection failed
    Garbled,     // something came back that is not HTTP
};
// The translation key saying `why`; one wording for every request.
QString noReplyText(NoReply why);

// One finished request: status 0 when no reply came (refused, dropped, TLS).
struct HttpResult {
    int status = 0;
    QByteArray body;
    QString transportError;
    NoReply noReply = NoReply::Unreachable; // when status is 0
};
using HttpDone = std::function<void(const HttpResult &)>;
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// GET with no headers of our own. `done` runs on the event loop, never after
// `context` is gone; the reply is freed either way. A server that takes the
// connection but stops sending for `stallMs` ends it as no reply (status 0),
// so a page waiting for a list is never left waiting for ever.
constexpr int kGetStallMs = 30000;
void httpGet(QNetworkAccessManager &network, const QUrl &url, QObject *context, HttpDone done,
             int stallMs = kGetStallMs);
// POST of `body` with `headers` in their order, bounded as a GET is. A 3xx is
// its result: no redirect is followed.
void httpPost(QNetworkAccessManager &network, const QUrl &url, const HttpHeaders &headers, const QByteArray &body,
              QObject *context, HttpDone done, int stallMs = kGetStallMs);
