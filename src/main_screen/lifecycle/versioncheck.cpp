/*
 * Asks a server which version it offers, reads the JSON answer and turns it into the page's update
 * notice. fetchserverversion sends the request and passes status and body to readVersionReply,
 * whose result goes to the caller's callback. Storing that result is a separate step,
 * applyVersionReply, which nothing here calls. The VersionReply value is the only link between the
 * reading and the storing half.
 */
#include "main_screen/lifecycle/versioncheck.h"

#include "core/config.h"
#include "core/format/format.h"
#include "core/state/state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>
#include <cmath>

Q_LOGGING_CATEGORY(lcVersion, "lumivane")

namespace {
// The returned reply is default-built, so its stored flag is false; error may be null.
VersionReply fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return {};
}

// NaN is refused because every comparison with it is false, which would read as "no newer
// version".
std::optional<double> decimal(const QString &text)
{
    double v = 0;
    if (!parseDouble(text, v) || std::isnan(v))
        return std::nullopt;
    return v;
}
} // namespace

VersionCheckConfig VersionCheckConfig::fromAppConfig()
{
    return {appConfig().serverUrl, appConfig().version};
}

VersionReply readVersionReply(int status, const QByteArray &body, const QString &appVersion, QString *error)
{
    if (status == 0)
        return fail(error, QStringLiteral("request failed"));
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    // Parsing comes before the status test, so an error page in HTML is reported as not JSON,
    // whatever its status.
    if (parse.error != QJsonParseError::NoError)
        return fail(error, QStringLiteral("reply is not JSON: ") + parse.errorString());
    if (status != 200)
        return fail(error, QStringLiteral("Failed to load"));
    const QJsonValue data = doc.object().value(QLatin1String("data"));
    const QJsonValue attributes = data.toObject().value(QLatin1String("attributes"));
    // Missing keys give undefined values and empty objects, so the lookups above can run before
    // this test.
    if (!doc.isObject() || !data.isObject() || !attributes.isObject())
        return fail(error, QStringLiteral("reply has no data/attributes"));
    const QJsonValue version = attributes.toObject().value(QLatin1String("version"));
    // A null or missing version is accepted and stored as a null string.
    if (!version.isString() && !version.isNull() && !version.isUndefined())
        return fail(error, QStringLiteral("version is not a text"));

    VersionReply reply;
    reply.stored = true;
    reply.serverversion = version.isString() ? version.toString() : QString();
    // Decimal numbers, not dotted versions: 2.10 is lower than 2.9. Either one
    // not being a number leaves the notice as it was.
    const std::optional<double> own = decimal(appVersion);
    const std::optional<double> latest = decimal(reply.serverversion);
    if (own && latest)
        reply.updateavailable = *own < *latest;
    return reply;
}

void applyVersionReply(MyHomePageState &state, const VersionReply &reply)
{
    state.versionchecking = false;
    if (reply.stored)
        state.serverversion = reply.serverversion;
    if (reply.stored && reply.updateavailable)
        state.updateavailable = *reply.updateavailable;
    // With a stored but non-numeric version, the text is replaced, the old notice stays and the
    // check counts as failed.
    state.versioncheckfailed = !reply.stored || !reply.updateavailable;
}

void fetchserverversion(QNetworkAccessManager &network, const VersionCheckConfig &config, QObject *context,
                        std::function<void(const VersionReply &)> done)
{
    const QUrl url(config.serverUrl + QStringLiteral("/api/version"));
    const QString appVersion = config.appVersion;
    // The lambda owns copies of what it needs, as config may be gone when the reply arrives.
    httpGet(network, url, context, [appVersion, done = std::move(done)](const HttpResult &reply) {
        QString error;
        const VersionReply result = readVersionReply(reply.status, reply.body, appVersion, &error);
        if (!result.stored) {
            qCWarning(lcVersion).noquote() << "version check:" << (reply.status == 0 ? reply.transportError : error);
        } else {
            qCInfo(lcVersion).noquote()
                << (result.serverversion.isNull() ? QStringLiteral("null") : result.serverversion);
        }
        done(result);
    }, kGetStallMs, config.exchangeMs);
}
