/*
 * Prepares the upload of one build, interprets the server's reply and forms the link to the shared
 * build. Nothing is sent here: the caller sends the request, passes the status and body to
 * `readUploadReply`, and hands the resulting id to `shareLink`. No state is kept between these
 * steps.
 */
#include "online/rest/buildupload.h"

#include "online/rest/jsontext.h"

#include <nlohmann/json.hpp>

std::optional<BuildUploadRequest> buildUploadRequest(const RestConfig &config, const QString &character,
                                                     const QString &buildinfo)
{
    BuildUploadRequest out;
    out.url = QUrl(config.serverUrl + QStringLiteral("/api/dbuilds/"));
    try {
        nlohmann::ordered_json data;
        data["character"] = character.toStdString();
        // The record goes in as a JSON string, not as a nested object, so its own quotes are
        // escaped and the server receives the text unchanged.
        data["buildinfo"] = buildinfo.toStdString();
        nlohmann::ordered_json body;
        body["data"] = std::move(data);
        out.body = QByteArray::fromStdString(body.dump());
    } catch (const std::exception &) {
        return std::nullopt;
    }
    out.headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json; charset=UTF-8"));
    // A withheld token does not stop the request: it is built without the header, and the flag
    // tells the caller.
    if (tokenMaySendTo(out.url))
        out.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + config.accessToken.toUtf8()));
    else
        out.tokenWithheld = true;
    return out;
}

UploadOutcome readUploadReply(int status, const QByteArray &body)
{
    UploadOutcome out;
    if (status != 200) {
        out.kind = UploadOutcome::Refused;
        return out;
    }
    // From here each early return keeps the default kind, `Unreadable`, with `why` filled in.
    const std::optional<nlohmann::ordered_json> doc = parseJson(body, &out.why);
    if (!doc)
        return out;
    if (!doc->is_object() || !doc->contains("data") || !(*doc)["data"].is_object()) {
        out.why = QStringLiteral("reply has no \"data\" object");
        return out;
    }
    const nlohmann::ordered_json &data = (*doc)["data"];
    const auto id = data.find("id");
    if (id == data.end() || id->is_null()) {
        out.why = QStringLiteral("reply names no build id");
        return out;
    }
    out.kind = UploadOutcome::Shared;
    out.buildId = jsonTextForm(*id);
    return out;
}

QString shareLink(const Translate &tr, const QString &websiteUrl, const QString &buildId)
{
    // Address and path are translated as one key, so the id must be added afterwards. An id "a/b"
    // becomes "a%2Fb".
    return tr(websiteUrl + QStringLiteral("/build.html?id=")) + QString::fromLatin1(QUrl::toPercentEncoding(buildId));
}

QString shareLinkFailure(const Translate &tr, const QString &websiteUrl, const QString &buildId)
{
    return QStringLiteral("Could not launch") + tr(QStringLiteral(" ") + websiteUrl + QStringLiteral("/build.html?id="))
        + QString::fromLatin1(QUrl::toPercentEncoding(buildId));
}
