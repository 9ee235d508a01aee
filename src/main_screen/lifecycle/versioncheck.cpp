#include "main_screen/lifecycle/versioncheck.h"

#include "core/config.h"
#include "core/format/format.h"
#include "core/state/state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cmath>

Q_LOGGING_CATEGORY(lcVersion, "lumivane")

namespace {
VersionReply fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return {};
}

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
    if (parse.error != QJsonParseError::NoError)
        return fail(error, QStringLiteral("reply is not JSON: ") + parse.errorString());
    if (status != 200)
        return fail(error, QStringLiteral("Failed to load"));
    const QJsonValue data = doc.object().value(QLatin1String("data"));
    const QJsonValue attributes = data.toObject().value(QLatin1String("attributes"));
    if (!doc.isObject() || !data.isObject() || !attributes.isObject())
        return fail(error, QStringLiteral("reply has no data/attributes"));
    const QJsonValue version = attributes.toObject().value(QLatin1String("version"));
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
    if (reply.stored)
        state.serverversion = reply.serverversion;
    if (reply.stored && reply.updateavailable)
        state.updateavailable = *reply.updateavailable;
    state.versioncheckfailed = !reply.stored || !reply.updateavailable;
}

void fetchserverversion(QNetworkAccessManager &network, const VersionCheckConfig &config, QObject *context,
                        std::function<void(const VersionReply &)> done)
{
    QNetworkRequest request(QUrl(config.serverUrl + QStringLiteral("/api/version")));
    // An unreachable server must not leave the check pending for ever.
    request.setTransferTimeout();
    QNetworkReply *reply = network.get(request);
    const QString appVersion = config.appVersion;
    // Freed even when the context is gone before the answer.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, appVersion, done = std::move(done)] {
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        // A reply cut off at its timeout is closed: nothing to read.
        const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
        QString error;
        const VersionReply result = readVersionReply(status, body, appVersion, &error);
        if (!result.stored) {
            qCWarning(lcVersion).noquote() << "version check:" << (status == 0 ? reply->errorString() : error);
        } else {
            qCInfo(lcVersion).noquote()
                << (result.serverversion.isNull() ? QStringLiteral("null") : result.serverversion);
        }
        done(result);
    });
}
