/*
 * Loads and saves the cookie and server region of the home-screen panel and forms the texts about
 * its help page. A load asks the credential store for the cookie, turns to the preference store
 * only if none is kept there, then adds the region and reports. A save writes the region to the
 * preferences, the cookie to the credential store and, on iOS, passes both to the native channel.
 * The callbacks copy the services as plain pointers, so the stores and the channel must outlive a
 * pending read or write.
 */
#include "online/appwidget/appwidget.h"

#include "core/platform/credentials.h"
#include "core/platform/nativechannel.h"
#include "core/platform/preferences.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAppWidget, "lumivane")

int serverIndexFromStored(const std::optional<QString> &stored)
{
    if (!stored)
        return 0;
    bool ok = false;
    const int index = stored->toInt(&ok, 10);
    // The result can index ServerRegionList directly: "5" stays 5, while "6", "-1" and "abc" all
    // give 0.
    return ok && index >= 0 && index < int(ServerRegionList.size()) ? index : 0;
}

namespace {
// Step 4 of the load: the region, then the page hears everything at once.
void finishLoad(const AppWidgetServices &services, AppWidgetLoad load,
                const std::function<void(const AppWidgetLoad &)> &done)
{
    load.serverindex = serverIndexFromStored(services.prefs->value(kServerKey));
    done(load);
}

// A plain copy of the cookie must not outlive a safe one.
void dropPlainCookie(PreferenceStore &prefs)
{
    if (prefs.value(kCookieKey))
        prefs.remove(kCookieKey);
}
} // namespace

void fetchserverstaus(const AppWidgetServices &services, QObject *context,
                      std::function<void(const AppWidgetLoad &)> done)
{
    if (!services.prefs || !services.credentials) {
        qCWarning(lcAppWidget) << "panel settings: no store to load from";
        AppWidgetLoad none;
        none.noKeychain = !services.credentials;
        // Queued, so done never runs inside the caller's own call, and Qt drops it if context is
        // destroyed first.
        QMetaObject::invokeMethod(context, [done, none] { done(none); }, Qt::QueuedConnection);
        return;
    }
    services.credentials->read(kCookieKey, context, [services, context, done](const CredentialStore::ReadResult &read) {
        if (!read.ok) {
            qCWarning(lcAppWidget).noquote() << "panel cookie could not be read:" << read.error;
            AppWidgetLoad failed;
            failed.noKeychain = true;
            done(failed);
            return;
        }
        // A cookie in the credential store wins over a plain copy, which is dropped without being
        // compared.
        if (read.value) {
            dropPlainCookie(*services.prefs);
            finishLoad(services, {*read.value, {}}, done);
            return;
        }
        const std::optional<QString> plain = services.prefs->value(kCookieKey);
        if (!plain) {
            // A set but empty cookie tells the page that nothing is stored; after a failed read
            // the cookie is unset instead.
            finishLoad(services, {QString(), {}}, done);
            return;
        }
        // Moved once: the plain copy goes only after the safe one is written.
        const QString cookie = *plain;
        services.credentials->write(kCookieKey, cookie, context, [services, cookie, done](const QString &error) {
            // If the write fails, the plain copy stays and the next load tries the move again; the
            // page gets the cookie either way.
            if (error.isEmpty())
                services.prefs->remove(kCookieKey);
            else
                qCWarning(lcAppWidget).noquote() << "panel cookie could not be moved to the keychain:" << error;
            finishLoad(services, {cookie, {}}, done);
        });
    });
}

void saveAppWidget(const AppWidgetServices &services, const QString &cookietext, int serverindex, QObject *context,
                   std::function<void(bool closePage)> done)
{
    // Corrected once, before both uses, so the stored number and the region id sent to the panel
    // name the same region.
    const int index = serverindex >= 0 && serverindex < int(ServerRegionList.size()) ? serverindex : 0;
    const VeyraServer &server = ServerRegionList[size_t(index)];
    qCInfo(lcAppWidget).noquote() << QStringLiteral("Server: ") + server.regionlabel.toString();
    if (!services.prefs || !services.credentials) {
        qCWarning(lcAppWidget) << "panel settings: no store to save to";
        QMetaObject::invokeMethod(context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    // Stored before the cookie write starts, so the new region stays saved even if that write
    // fails.
    services.prefs->setValue(kServerKey, QString::number(index));
    const QString regionid = server.regionid.toString();
    services.credentials->write(kCookieKey, cookietext, context,
                                [services, cookietext, regionid, done](const QString &error) {
        if (!error.isEmpty()) {
            qCWarning(lcAppWidget).noquote() << "panel cookie could not be saved:" << error;
            done(false);
            return;
        }
        dropPlainCookie(*services.prefs);
        if (services.platform != Platform::IOS || !services.channel) {
            done(false);
            return;
        }
        // Sent one after the other; neither answer is awaited.
        services.channel->invokeMethod(kAppWidgetChannel, QStringLiteral("setAppWidgetCookie"), cookietext);
        services.channel->invokeMethod(kAppWidgetChannel, QStringLiteral("setAppWidgetServer"), regionid);
        done(true);
    });
}

QString cookieHelpAddress(const Translate &tr, const QString &websiteUrl)
{
    return tr(websiteUrl + QStringLiteral("/cookie.html"));
}

QString cookieHelpFailure(const Translate &tr, const QString &websiteUrl)
{
    return QStringLiteral("Could not launch") + tr(QStringLiteral(" ") + websiteUrl + QStringLiteral("/cookie.html"));
}
