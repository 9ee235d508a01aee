#pragma once
#include "online/rest/restclient.h"

#include <QString>
#include <functional>
#include <optional>

// "Share Build": the body, headers and address of one upload, and what its
// reply means. The request itself is sent by the caller.
struct BuildUploadRequest {
    QUrl url;            // server + "/api/dbuilds/"
    HttpHeaders headers; // content type, then the bearer token (when it may travel)
    QByteArray body;     // {"data":{"character":...,"buildinfo":"<record text>"}}, compact UTF-8
    bool tokenWithheld = false;
};
// Nothing when the body cannot be written.
std::optional<BuildUploadRequest> buildUploadRequest(const RestConfig &config, const QString &character,
                                                     const QString &buildinfo);

struct UploadOutcome {
    enum Kind {
        Shared,     // 200 with an id: open the share dialog
        Refused,    // any other status: "Failed to post " + status
        Unreadable, // 200 without a readable id: nothing to share
    };
    Kind kind = Unreadable;
    QString buildId;
    QString why; // for the console when Unreadable
};
// Only status 200 is read; its "data" > "id" (a number's digits, or a text)
// is the build id. A missing or null id is not a build that can be shared.
UploadOutcome readUploadReply(int status, const QByteArray &body);

// The share link: the translation of website + "/build.html?id=", then the
// id, percent-encoded so it cannot change the address's meaning.
using Translate = std::function<QString(const QString &)>;
QString shareLink(const Translate &tr, const QString &websiteUrl, const QString &buildId);
// "Could not launch" followed by the translation of " " + website +
// "/build.html?id=" and the id: the console text when a link cannot open.
QString shareLinkFailure(const Translate &tr, const QString &websiteUrl, const QString &buildId);
