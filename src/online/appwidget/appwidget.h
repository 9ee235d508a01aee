#pragma once
#include "core/platform/platform.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

class PreferenceStore;
class CredentialStore;
class NativeChannel;

// One game server region of the home-screen panel: the id the native panel
// receives and the label shown as written (never translated).
struct VeyraServer {
    QStringView regionid;
    QStringView regionlabel;
};

// A region's position here is its index, and the index is what is stored.
inline constexpr std::array<VeyraServer, 6> ServerRegionList{{
    {u"cn_gf01", u"CN"},
    {u"cn_qd01", u"Bilibili"},
    {u"os_asia", u"Asia"},
    {u"os_euro", u"Euro"},
    {u"os_usa", u"USA"},
    {u"os_cht", u"CHT"},
}};

inline const QString kCookieKey = QStringLiteral("cookie");          // credential store
inline const QString kServerKey = QStringLiteral("server");          // preference store
inline const QString kAppWidgetChannel = QStringLiteral("AppWidgetChannel");

// The stored "server" value as a region index: a decimal whole number from 0
// to 5; anything else (nothing, out of range, not a number) is the first.
int serverIndexFromStored(const std::optional<QString> &stored);

// What the panel page needs of the platform.
struct AppWidgetServices {
    PreferenceStore *prefs = nullptr;
    CredentialStore *credentials = nullptr;
    NativeChannel *channel = nullptr;
    Platform platform = Platform::Linux;
};

// What a load found. A store that could not be read ends the load early:
// what it had not reached yet stays empty and the page keeps its own value.
struct AppWidgetLoad {
    std::optional<QString> cookie;
    std::optional<int> serverindex;
    // The keychain could not be reached: no cookie can be read or saved here.
    bool noKeychain = false;
};

// Loads the stored cookie and region. A cookie that an older version left in
// the preference store is moved to the credential store, and removed from the
// preferences only once the credential write has succeeded. done runs once,
// later, and only while context lives.
void fetchserverstaus(const AppWidgetServices &services, QObject *context,
                      std::function<void(const AppWidgetLoad &)> done);

// Stores the region, then the cookie; on iOS then hands both to the native
// panel. done(true) when the page is to close (iOS, everything stored);
// done(false) otherwise, also after a failed write, which ends the save
// before anything is sent.
void saveAppWidget(const AppWidgetServices &services, const QString &cookietext, int serverindex, QObject *context,
                   std::function<void(bool closePage)> done);

// The help page's address: the translation of the website's base + "/cookie.html".
using Translate = std::function<QString(const QString &)>;
QString cookieHelpAddress(const Translate &tr, const QString &websiteUrl);
// The console's line when the help page cannot be opened: "Could not
// launch" + the translation of " " + the address (a key of its own).
QString cookieHelpFailure(const Translate &tr, const QString &websiteUrl);
