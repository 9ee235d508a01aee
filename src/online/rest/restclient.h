#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// The longest a player waits for any one exchange with a server, counted
// from the request's start, however the server paces what it sends.
constexpr int kExchangeMs = 30000;

// Where the maker's REST server and website are, and the app's upload token.
struct RestConfig {
    QString serverUrl;   // origin without a trailing slash
    QString websiteUrl;  // origin without a trailing slash
    QString accessToken; // sent only as the bearer token of a build upload
    int exchangeMs = kExchangeMs; // a test cuts it to see the bound's effect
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

// Aborts `reply` once `wholeMs` have passed since now unless it has finished
// by then: it ends as no reply (NoReply::Silent). A server that sends a byte
// now and then never stalls, so a bound on pauses alone would let it keep a
// player waiting for ever.
void boundExchange(QNetworkReply *reply, int wholeMs);

// GET with no headers of our own. `done` runs on the event loop, never after
// `context` is gone; the reply is freed either way. A server that takes the
// connection but stops sending for `stallMs`, or has not finished `wholeMs`
// after the request, ends it as no reply (status 0), so a page waiting for a
// list is never left waiting for ever.
constexpr int kGetStallMs = 30000;
void httpGet(QNetworkAccessManager &network, const QUrl &url, QObject *context, HttpDone done,
             int stallMs = kGetStallMs, int wholeMs = kExchangeMs);
// POST of `body` with `headers` in their order, bounded as a GET is. A 3xx is
// its result: no redirect is followed.
void httpPost(QNetworkAccessManager &network, const QUrl &url, const HttpHeaders &headers, const QByteArray &body,
              QObject *context, HttpDone done, int stallMs = kGetStallMs, int wholeMs = kExchangeMs);
