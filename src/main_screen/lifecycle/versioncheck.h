#pragma once
#include "online/rest/restclient.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;
struct MyHomePageState;

struct VersionCheckConfig {
    QString serverUrl;  // REST server base address; "/api/version" is appended
    QString appVersion; // our own version, a decimal number as text
    int exchangeMs = kExchangeMs; // the check's bound from its start to its end
    static VersionCheckConfig fromAppConfig();
};

// What one reply of GET /api/version means for the page.
struct VersionReply {
    bool stored = false;                 // serverversion takes the value below
    QString serverversion;               // null when the reply named no version
    std::optional<bool> updateavailable; // only when both versions are numbers
};

// Reads a reply. A failed request is status 0. Any failure (no reply, not
// JSON, status other than 200, no data/attributes, a version that is not a
// text) gives stored == false, and *error says why.
VersionReply readVersionReply(int status, const QByteArray &body, const QString &appVersion, QString *error = nullptr);

// Stores the reply in the state, for the drawer to show, and ends the check.
// A check that cannot tell whether a newer version exists (no reply, a bad
// one, a version that is not a number) marks the check failed rather than
// passing for the latest.
void applyVersionReply(MyHomePageState &state, const VersionReply &reply);

// Asks the server for the latest released version. `done` runs on the event
// loop once the reply is read (failures included, which only reach the
// console), at the latest `exchangeMs` after the request, and never after
// `context` is gone.
void fetchserverversion(QNetworkAccessManager &network, const VersionCheckConfig &config, QObject *context,
                        std::function<void(const VersionReply &)> done);
