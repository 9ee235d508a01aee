#pragma once
#include "core/models/keyedlistmodel.h"
#include "core/platform/platform.h"
#include "core/state/state.h"
#include "main_screen/lifecycle/versioncheck.h"
#include "main_screen/panels/controlrows.h"
#include "online/rest/restclient.h"
#include "statehost.h"

#include <QObject>
#include <QQueue>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <vector>

class Localization;
class ThemeSwitcher;
class UrlOpener;
class PanelPublisher;
class QQmlEngine;
class QJSEngine;
class QNetworkAccessManager;
class DeepLinkSource;
class UniLinks;
class PreferenceStore;
class CredentialStore;
class NativeChannel;

// Owns the calculator state. Every change goes through setState(), which
// schedules one rebuild for the next turn of the event loop: the build pass,
// then every published view model.
class PageController : public QObject, public StateHost {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString appBarText READ appBarText NOTIFY rebuilt)
    Q_PROPERTY(QString currentCharacter READ currentCharacter NOTIFY rebuilt)
    Q_PROPERTY(QString splashImage READ splashImage NOTIFY rebuilt)
    Q_PROPERTY(QObject *drawer READ drawer CONSTANT)
    Q_PROPERTY(int rebuildCount READ rebuildCount NOTIFY rebuilt)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(QString snackKind READ snackKind NOTIFY snackChanged)
    Q_PROPERTY(bool snackVisible READ snackVisible NOTIFY snackChanged)
    Q_PROPERTY(QString snackColor READ snackColor NOTIFY snackChanged)
    Q_PROPERTY(int snackSerial READ snackSerial NOTIFY snackChanged)
public:
    PageController(ThemeSwitcher &theme, Localization &loc, UrlOpener &urls, Platform platform,
                   QObject *parent = nullptr);
    ~PageController() override;
    static PageController *create(QQmlEngine *, QJSEngine *);
    static void setInstance(PageController *controller);
    // The controller C++ built for QML (bridges reach the state through it).
    static PageController *instance();

    MyHomePageState &state() { return m_state; }
    const MyHomePageState &state() const override { return m_state; }
    const Translations &translations() const override;
    Platform platform() const { return m_platform; }
    ThemeSwitcher &theme() { return m_theme; }
    Localization &localization() { return m_loc; }
    // Where the REST server and website are; tests point it at a local server.
    const RestConfig &restConfig() const { return m_rest; }
    void setRestConfig(const RestConfig &config) { m_rest = config; }
    // Puts text on the clipboard, then confirms with a plain bar.
    Q_INVOKABLE void copyToClipboard(const QString &text);
    // The one way a link leaves the app: a web address handed to the URL
    // opener. When nothing starts, `failure` (or "Could not launch " and the
    // address) goes to the console and a red bar tells the player, so a tap
    // never looks as if it was not taken.
    void openLink(const QUrl &url, const QString &failure = QString());

    // Runs fn on the state and schedules one rebuild.
    void setState(const std::function<void(MyHomePageState &)> &fn) override;
    void setDialogResult(const QString &text) override { setLabel(text); }
    void onRebuilt(QObject *context, std::function<void()> fn) override;
    // Runs the build pass and refreshes the view models now.
    void rebuild();
    void addPanel(PanelPublisher *panel);
    // A bridge of another subsystem that refreshes itself (StateHost::onRebuilt),
    // reached from QML by its objectName through panel().
    void addBridge(QObject *bridge);

    // The page is in place (initState), once: starts the version check (none
    // without a network) and, on iOS, the deep-link listener.
    void start(QNetworkAccessManager *network, DeepLinkSource *deepLinks,
               const VersionCheckConfig &versionCheck = VersionCheckConfig::fromAppConfig());
    // The page is going (dispose): cancels the deep-link subscription.
    void dispose();
    // Services the dialogs use: the preference store (set once at start-up),
    // the network (from start()) and the showcase service's address (the
    // build's setting unless a test points it elsewhere).
    void setPreferences(PreferenceStore *prefs) { m_prefs = prefs; }
    PreferenceStore *preferences() const { return m_prefs; }
    QNetworkAccessManager *network() const { return m_network; }
    QString showcaseUrl() const;
    // The keychain and the native channels (iOS), set once at start-up.
    void setCredentials(CredentialStore *store) { m_credentials = store; }
    CredentialStore *credentials() const { return m_credentials; }
    void setNativeChannel(NativeChannel *channel) { m_nativeChannel = channel; }
    NativeChannel *nativeChannel() const { return m_nativeChannel; }
    void setShowcaseUrl(const QString &url) { m_showcaseUrl = url; }
    // Back to the main page, then the home-screen panel set-up page on top.
    void openAppWidgetPage();

    QString appBarText() const;
    QString currentCharacter() const { return m_state.currentcharacter; }
    QString splashImage() const;
    QObject *drawer() const { return m_drawer; }
    int rebuildCount() const { return m_rebuildCount; }
    QString snackText() const { return m_snacks.isEmpty() ? QString() : m_snacks.head().text; }
    QString snackKind() const { return m_snacks.isEmpty() ? QString() : m_snacks.head().kind; }
    bool snackVisible() const { return !m_snacks.isEmpty(); }
    // Which bar is on show (0 when none): the host names it when it closes.
    int snackSerial() const { return m_snacks.isEmpty() ? 0 : m_snacks.head().serial; }
    // Red for failures, blue for progress, the default dark grey otherwise.
    QString snackColor() const;

    // A dialog's result: stored in dialoglabel and rebuilt; nothing when dismissed.
    Q_INVOKABLE void setLabel(const QVariant &result);
    // A touch on a control: its id and the new value. For a text field, the
    // text the field must show after its input rule (undefined otherwise).
    Q_INVOKABLE QVariant applyControl(const QString &id, const QVariant &value);
    Q_INVOKABLE void drawerTap(const QString &key);
    // The drawer is about to show / has closed: only a shown drawer's rows
    // are kept up to date.
    Q_INVOKABLE void loadDrawer();
    Q_INVOKABLE void unloadDrawer();
    Q_INVOKABLE QObject *panel(const QString &name) const;
    // [{span, height}] for the five cells; height < 0 means the content's height.
    Q_INVOKABLE QVariantList cellLayout(double width, double height) const;
    Q_INVOKABLE QString tr(const QString &key) const;
    // The floating button: the analysis dialog.
    Q_INVOKABLE void openAnalysis() { emit analysisRequested(); }

    // Snack bars, one at a time: "error" (red, until closed), "info" (blue,
    // until closed), "plain" (closes by itself). Returns the bar's serial.
    // `source` names the feature whose next try supersedes the bar.
    Q_INVOKABLE int showSnack(const QString &text, const QString &kind, const QString &source = QString());
    Q_INVOKABLE void closeSnack();
    // Closes the bar of this serial whether it is on show or still queued (a
    // progress bar makes way for its own answer, not for another's bar); a
    // bar that has already gone is left alone.
    void withdrawSnack(int serial);
    // Closes every bar of that source, on show or queued.
    void withdrawSnacks(const QString &source);
    // The host's popup closed with this bar on it, whatever closed it (its
    // "×", its time, the sweep above the main page): it leaves the queue so
    // the next one shows. A bar that has already gone is left alone.
    Q_INVOKABLE void snackClosed(int serial);

    // The swipe-sequence detector's callback: on true, the Unreleased Content Mode.
    Q_INVOKABLE void onswipesequence(bool complete);

    void selectcharacter(const QString &key);
    void selectlanguage(const QString &locale);
    void openwebsite();

signals:
    void rebuilt();
    void snackChanged();
    // A full page above the main page; title is already translated.
    void pageRequested(const QString &page, const QString &title);
    void controlError(const QString &message);
    void analysisRequested();
    // Close every page, dialog and drawer above the main page.
    void closeAboveMainPage();
    // A build was shared: the share dialog for its id and link.
    void shareDialogRequested(const QString &buildId, const QString &link);

private:
    void scheduleRebuild();
    void refreshViewModels();
    void fillDrawer();

    struct Snack {
        QString text;
        QString kind;
        int serial = 0;
        QString source;
    };

    MyHomePageState m_state;
    ThemeSwitcher &m_theme;
    Localization &m_loc;
    UrlOpener &m_urls;
    Platform m_platform;
    KeyedListModel *m_drawer;
    std::vector<PanelPublisher *> m_panels;
    std::vector<QObject *> m_bridges;
    ControlTable m_controls;
    QString m_controlsCharacter; // whose controls the table lists
    bool m_controlsStale = true;
    bool m_drawerShown = false;
    QQueue<Snack> m_snacks;
    int m_lastSnackSerial = 0;
    bool m_rebuildPending = false;
    bool m_started = false;
    UniLinks *m_uniLinks = nullptr;
    PreferenceStore *m_prefs = nullptr;
    CredentialStore *m_credentials = nullptr;
    NativeChannel *m_nativeChannel = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QString m_showcaseUrl;
    RestConfig m_rest = RestConfig::fromAppConfig();
    int m_rebuildCount = 0;
};
