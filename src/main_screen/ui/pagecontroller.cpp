/*
 * Owns the page's state and keeps QML in step with it. A change goes through setState or
 * applyControl, which request a rebuild; the queued rebuild runs the build pass, refreshes the
 * panels and emits rebuilt. Panels also fill the control table, which applyControl uses to turn an
 * id from QML back into a descriptor. Around this core sit the drawer, navigation requests, links
 * and a queue of snack bars whose head is the one on show. setInstance must run before QML asks
 * for the singleton.
 */
#include "pagecontroller.h"

#include "core/config.h"
#include "core/data/roster.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "core/platform/urlopener.h"
#include "core/theme/themetable.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/lifecycle/unilinks.h"
#include "main_screen/panels/frame.h"
#include "main_screen/stats/buildpass.h"
#include "panelpublisher.h"
#include "cardspanel.h"
#include "enemypanelspublisher.h"
#include "statpanelspublisher.h"
#include "optionspanelpublisher.h"
#include "damagepanelspublisher.h"
#include "equipmentpickers.h"
#include "buildactions.h"
#include "analysispanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcPage, "lumivane")

namespace {
// Not owned here: setInstance only stores the pointer, and create and instance hand it out.
PageController *g_controller = nullptr;

const QStringList kDrawerRoles{QStringLiteral("kind"), QStringLiteral("title"), QStringLiteral("subtitle"),
                               QStringLiteral("alert"), QStringLiteral("icon"), QStringLiteral("symbol")};

QString drawerKindName(DrawerKind kind)
{
    switch (kind) {
    case DrawerKind::Header: return QStringLiteral("header");
    case DrawerKind::Website: return QStringLiteral("website");
    case DrawerKind::Page: return QStringLiteral("page");
    case DrawerKind::Section: return QStringLiteral("section");
    case DrawerKind::Character: return QStringLiteral("character");
    case DrawerKind::Language: return QStringLiteral("language");
    }
    // Reached only by a value outside the kinds listed above.
    return {};
}
} // namespace

PageController::PageController(ThemeSwitcher &theme, Localization &loc, UrlOpener &urls, Platform platform,
                               QObject *parent)
    : QObject(parent), m_theme(theme), m_loc(loc), m_urls(urls), m_platform(platform),
      m_drawer(new KeyedListModel(kDrawerRoles, this))
{
    // A theme read back from the store, or a new language, redraws the page.
    connect(&m_theme, &ThemeSwitcher::themeChanged, this, [this] { scheduleRebuild(); });
    connect(&m_loc, &Localization::localeChanged, this, [this] { scheduleRebuild(); });
    // The page's published parts, in page order.
    addPanel(new CardsPanel);
    addPanel(new StatPanelsPublisher);
    addPanel(new EnemyPanelsPublisher);
    addPanel(new OptionsPanelPublisher);
    addPanel(new DamagePanelsPublisher);
    addBridge(new EquipmentPickers(*this));
    addPanel(new BuildActions(*this));
    addPanel(new AnalysisPanel(*this));
    // Runs at once rather than queued, so the panels, which addPanel filled before any build pass,
    // show computed values by the time the constructor returns.
    rebuild();
}

PageController::~PageController() = default;

PageController *PageController::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_controller);
    // QML engines may otherwise take ownership of an object returned from a factory like this and
    // delete it, although C++ code holds it.
    QJSEngine::setObjectOwnership(g_controller, QJSEngine::CppOwnership);
    return g_controller;
}

void PageController::setInstance(PageController *controller)
{
    g_controller = controller;
    StateHost::setCurrent(controller);
}

PageController *PageController::instance()
{
    return g_controller;
}

// Runs fn at once but leaves the rebuild to the event loop: a caller sees its own change in the
// state immediately, while values derived by the build pass lag until the rebuild.
void PageController::setState(const std::function<void(MyHomePageState &)> &fn)
{
    fn(m_state);
    scheduleRebuild();
}

void PageController::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    // Further requests are absorbed until the rebuild starts, so three setState calls in one event
    // handler cost one build pass, not three.
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void PageController::rebuild()
{
    // Cleared first, so that a change made during the pass, the refresh or a rebuilt handler
    // queues another rebuild instead of being swallowed.
    m_rebuildPending = false;
    try {
        runBuildPass(m_state, m_theme.themeId());
    } catch (const std::exception &e) {
        // Nothing may escape into the event loop; the page shows what it has.
        qCWarning(lcPage) << "build pass failed:" << e.what();
    }
    // Reached after a failed pass as well: the count, the refresh and the signal follow either
    // way, so whoever waits for rebuilt is not left hanging.
    ++m_rebuildCount;
    refreshViewModels();
    emit rebuilt();
}

const Translations &PageController::translations() const
{
    return m_loc.translations();
}

void PageController::onRebuilt(QObject *context, std::function<void()> fn)
{
    // With context as the receiver, Qt drops the connection when that object is destroyed, so fn
    // may capture it.
    connect(this, &PageController::rebuilt, context, std::move(fn));
}

void PageController::addBridge(QObject *bridge)
{
    // The parent link makes this controller the owner. Bridges take no part in refreshes and are
    // merely found by object name in panel().
    bridge->setParent(this);
    m_bridges.push_back(bridge);
}

void PageController::addPanel(PanelPublisher *panel)
{
    panel->setParent(this);
    m_panels.push_back(panel);
    ControlTable scratch;
    panel->refresh(m_state, m_loc.translations(), scratch);
    // Merged into the table instead of replacing it, so the ids of panels added earlier stay
    // usable until the next rebuild.
    for (auto it = scratch.cbegin(); it != scratch.cend(); ++it)
        m_controls.insert(it.key(), it.value());
    m_controlsStale = true; // the next rebuild lists the new panel's controls with the others
}

void PageController::start(QNetworkAccessManager *network, DeepLinkSource *deepLinks,
                           const VersionCheckConfig &versionCheck)
{
    if (m_started)
        return;
    // Only the first call counts, even if it passes null for both services; a later call with real
    // ones is ignored.
    m_started = true;
    m_network = network;
    // Neither is waited for: the page is usable before any answer.
    if (network) {
        // Set before the request goes out, so that the reply is applied after the flag and not
        // overwritten by it.
        setState([](MyHomePageState &s) { s.versionchecking = true; });
        fetchserverversion(*network, versionCheck, this, [this](const VersionReply &reply) {
            setState([&reply](MyHomePageState &s) { applyVersionReply(s, reply); });
        });
    }
    if (deepLinks) {
        m_uniLinks = new UniLinks(m_platform, *deepLinks, [this] { openAppWidgetPage(); }, this);
        m_uniLinks->initUniLinks();
    }
}

QString PageController::showcaseUrl() const
{
    // A value set on this controller wins; an empty one falls back to the configuration.
    return m_showcaseUrl.isEmpty() ? appConfig().showcaseUrl : m_showcaseUrl;
}

void PageController::dispose()
{
    if (m_uniLinks)
        m_uniLinks->cancel();
}

void PageController::openAppWidgetPage()
{
    // The pages above are asked to close before the new one is requested; the other way round, the
    // new page could be closed too.
    emit closeAboveMainPage();
    emit pageRequested(QStringLiteral("AppWidgetPage"), m_loc.tr(QStringLiteral("Setup Widget")));
}

void PageController::refreshViewModels()
{
    const Translations &tr = m_loc.translations();
    // A closed drawer's rows would only be hidden: it is filled when it opens.
    if (m_drawerShown)
        fillDrawer();

    // Which controls the panels have follows the character alone (the custom
    // character adds a tile); descriptors never change. Between two characters
    // the table is kept and the panels refresh only what they show.
    if (m_controlsStale || m_controlsCharacter != m_state.currentcharacter) {
        // Filled from empty, so controls of the former character that no longer exist drop out.
        // m_controls is replaced only after the last panel has reported.
        ControlTable controls;
        controls.reserve(m_controls.size()); // about as many as last time: no rehashing
        for (PanelPublisher *panel : m_panels)
            panel->refresh(m_state, tr, controls);
        m_controls = std::move(controls);
        m_controlsCharacter = m_state.currentcharacter;
        m_controlsStale = false;
        return;
    }
    // Set just for this loop and reset after it, since the panels get the live table here and not
    // a fresh one.
    m_controls.setKept(true);
    for (PanelPublisher *panel : m_panels)
        panel->refresh(m_state, tr, m_controls);
    m_controls.setKept(false);
}

void PageController::fillDrawer()
{
    std::vector<KeyedRow> rows;
    for (const DrawerEntry &e : drawerEntries(m_state, m_loc.translations(), m_platform))
        rows.push_back({e.key, {drawerKindName(e.kind), e.title, e.subtitle, e.subtitleAlert, e.icon, e.symbol}});
    m_drawer->setRows(std::move(rows));
}

void PageController::loadDrawer()
{
    // From here on refreshViewModels refills the drawer with each rebuild, until unloadDrawer.
    m_drawerShown = true;
    fillDrawer();
}

void PageController::unloadDrawer()
{
    // The rows stay in the model and may go stale; loadDrawer refills them before they matter
    // again.
    m_drawerShown = false;
}

QString PageController::appBarText() const
{
    return appBarVersionText(m_state, m_loc.translations(), appConfig().version);
}

QString PageController::splashImage() const
{
    const RosterEntry *entry = rosterEntry(m_state.currentcharacter);
    // A character missing from the roster gives an empty string.
    return entry ? entry->splashimage.toString() : QString();
}

void PageController::setLabel(const QVariant &result)
{
    // A dismissed dialog returns nothing and changes nothing.
    if (!result.isValid() || result.isNull())
        return;
    const QString text = result.toString();
    setState([text](MyHomePageState &s) { s.dialoglabel = text; });
}

// Looks the id up, applies the value to the state and reports back. Unlike setState it rebuilds
// only if the handler asks for it. The return value is the text the field should now show, or an
// invalid variant if the field keeps its own; an unknown id changes nothing and also returns an
// invalid variant.
QVariant PageController::applyControl(const QString &id, const QVariant &value)
{
    const auto it = m_controls.constFind(id);
    if (it == m_controls.constEnd()) {
        qCWarning(lcPage) << "no control" << id;
        return {};
    }
    // A copy, so the handler does not depend on an entry of a table that a refresh may replace.
    const ControlDescriptor descriptor = *it;
    DispatchResult result;
    try {
        result = ::applyControl(m_state, descriptor, value);
    } catch (const std::exception &e) {
        // An exception is turned into an ordinary error, so it takes the same log and signal path
        // below and does not travel on into QML.
        result.error = QString::fromUtf8(e.what());
    }
    if (!result.consoleLine.isEmpty())
        qCInfo(lcPage).noquote() << result.consoleLine;
    if (!result.ok()) {
        qCWarning(lcPage).noquote() << result.error;
        emit controlError(result.error);
    }
    // Checked apart from the error: a handler that failed may still have asked for a redraw.
    if (result.rebuild)
        scheduleRebuild();
    return result.fieldText ? QVariant(*result.fieldText) : QVariant();
}

void PageController::drawerTap(const QString &key)
{
    // The prefixes char:, lang: and page: are five characters long, hence mid(5): char:Zhongli
    // selects Zhongli. A key that fits no branch does nothing.
    if (key.startsWith(QLatin1String("char:")))
        selectcharacter(key.mid(5));
    else if (key.startsWith(QLatin1String("lang:")))
        selectlanguage(drawerLocale(key));
    else if (key == QLatin1String("website"))
        openwebsite();
    else if (key.startsWith(QLatin1String("page:"))) {
        // The entry's title, whether or not the drawer is filled now.
        const QString page = key.mid(5);
        // The page name stands in as the title if no drawer entry has this key.
        QString title = page;
        for (const DrawerEntry &e : drawerEntries(m_state, m_loc.translations(), m_platform))
            if (e.key == key) {
                title = e.title;
                break;
            }
        emit pageRequested(page, title);
    }
}

void PageController::selectcharacter(const QString &key)
{
    const RosterEntry *entry = rosterEntry(key);
    // An unknown key is ignored, so the current character and theme stay as they are.
    if (!entry)
        return;
    const int color = entry->color;
    // Character and theme change in the same step. The theme's own change signal also requests a
    // rebuild, and the pending flag folds the two requests into one.
    setState([this, key, color](MyHomePageState &s) {
        s.currentcharacter = key;
        m_theme.setThemeId(color);
    });
}

void PageController::selectlanguage(const QString &locale)
{
    if (locale == m_loc.locale())
        return;
    // No rebuild is requested here; it comes from the localeChanged connection made in the
    // constructor.
    m_loc.setLocale(locale);
}

void PageController::openwebsite()
{
    // The configured address passes through the translations, so a language can supply its own.
    openLink(QUrl(m_loc.tr(appConfig().websiteUrl)));
}

// Panels are matched by name() and searched first, bridges by objectName(). The result is null if
// neither list has the name.
QObject *PageController::panel(const QString &name) const
{
    for (PanelPublisher *p : m_panels)
        if (p->name() == name)
            return p;
    for (QObject *b : m_bridges)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QVariantList PageController::cellLayout(double width, double height) const
{
    QVariantList out;
    for (const CellLayout &cell : layoutCells(width, height))
        out.append(QVariantMap{{QStringLiteral("span"), cell.span},
                               {QStringLiteral("height"), cell.height},
                               {QStringLiteral("tint"), cell.tint}});
    return out;
}

QString PageController::tr(const QString &key) const
{
    return m_loc.tr(key);
}

int PageController::showSnack(const QString &text, const QString &kind, const QString &source)
{
    // The serial grows with each bar and is returned, so a caller can later withdraw exactly this
    // one.
    m_snacks.enqueue({text, kind, ++m_lastSnackSerial, source});
    // Only a bar that lands in an empty queue becomes visible now. A second one waits silently and
    // is announced when closeSnack or a withdrawal brings it to the head.
    if (m_snacks.size() == 1)
        emit snackChanged();
    return m_lastSnackSerial;
}

void PageController::onswipesequence(bool complete)
{
    if (!complete)
        return;
    // Directly, not through setState: nothing reads the flag, the rebuild below only redraws.
    m_state.spoilermode = true;
    qCInfo(lcPage).noquote() << QStringLiteral("spoilermode:true");
    showSnack(m_loc.tr(QStringLiteral("Unreleased Content Mode Activated")), QStringLiteral("error"));
    setState([](MyHomePageState &) {});
}

QString PageController::snackColor() const
{
    // Red and blue at the shades that carry the bar's white text (500 does not).
    const QString kind = snackKind();
    if (kind == QLatin1String("error"))
        return readableShade(Swatch::Red);
    if (kind == QLatin1String("info"))
        return readableShade(Swatch::Blue);
    // Any other kind, such as plain, gets this dark grey.
    return QStringLiteral("#323232");
}

void PageController::closeSnack()
{
    if (m_snacks.isEmpty())
        return;
    m_snacks.dequeue();
    // Sent also when the queue is now empty, which tells the view to hide the bar.
    emit snackChanged();
}

void PageController::withdrawSnack(int serial)
{
    // A queued bar leaves unseen; only a change of the bar on show is told.
    const bool shown = !m_snacks.isEmpty() && m_snacks.head().serial == serial;
    // The head was examined above, before the removal; afterwards the next bar may already stand
    // in its place.
    m_snacks.removeIf([serial](const Snack &s) { return s.serial == serial; });
    if (shown)
        emit snackChanged();
}

void PageController::withdrawSnacks(const QString &source)
{
    // Bars shown without a source would all match an empty one and vanish together, so an empty
    // source withdraws none.
    if (source.isEmpty())
        return;
    const bool shown = !m_snacks.isEmpty() && m_snacks.head().source == source;
    m_snacks.removeIf([&source](const Snack &s) { return s.source == source; });
    if (shown)
        emit snackChanged();
}

void PageController::snackClosed(int serial)
{
    // The serial guards against a late report: if bar 4 was withdrawn and bar 5 is on show, a
    // close of 4 must not take 5 away.
    if (!m_snacks.isEmpty() && m_snacks.head().serial == serial)
        closeSnack();
}

void PageController::openLink(const QUrl &url, const QString &failure)
{
    // Tested left to right, so the opener is asked only about web addresses and opens only what it
    // says it can open. The failure text goes to the log alone; the player sees the fixed message
    // below.
    if (isWebUrl(url) && m_urls.canOpen(url) && m_urls.open(url))
        return;
    qCWarning(lcPage).noquote() << (failure.isEmpty() ? QStringLiteral("Could not launch ") + url.toString() : failure);
    // A second tap on a dead link replaces its bar rather than stacking one
    // more that the player would have to close.
    const QString source = QStringLiteral("openLink");
    withdrawSnacks(source);
    showSnack(m_loc.tr(QStringLiteral("This link could not be opened in a browser")), QStringLiteral("error"), source);
}

void PageController::copyToClipboard(const QString &text)
{
    // setText returns no result, so the confirmation follows unconditionally.
    QGuiApplication::clipboard()->setText(text);
    showSnack(m_loc.tr(QStringLiteral("Copied to your clipboard !")), QStringLiteral("plain"));
}
