/*
 * Keeps the real cookie and the region index for the set-up page between loading and saving. The
 * page calls fetchserverstaus() first, and its callback fills both values and sets m_loaded, which
 * save() requires. Typing goes through editCookie() and region picks through chooseRegion(), so
 * save() passes on whatever the two members hold by then.
 */
#include "appwidgetpagemodel.h"

#include "core/config.h"
#include "core/i18n/localization.h"
#include "online/appwidget/appwidget.h"
#include "online/appwidget/maskedtext.h"
#include "pagecontroller.h"

namespace {
AppWidgetServices servicesOf(PageController *page)
{
    if (!page)
        return {};
    return {page->preferences(), page->credentials(), page->nativeChannel(), page->platform()};
}
} // namespace

AppWidgetPageModel::AppWidgetPageModel(QObject *parent) : QObject(parent), m_controller(PageController::instance()) {}

QString AppWidgetPageModel::shownCookie() const
{
    return maskOf(m_cookie);
}

QString AppWidgetPageModel::serverLabel() const
{
    return ServerRegionList[size_t(m_serverindex)].regionlabel.toString();
}

QStringList AppWidgetPageModel::regionLabels()
{
    QStringList labels;
    for (const VeyraServer &server : ServerRegionList)
        labels << server.regionlabel.toString();
    return labels;
}

void AppWidgetPageModel::fetchserverstaus()
{
    // m_fetching blocks a second call while the load is under way and m_loaded blocks it
    // afterwards, so later edits are not overwritten by another load.
    if (m_fetching || m_loaded)
        return;
    m_fetching = true;
    ::fetchserverstaus(servicesOf(m_controller), this, [this](const AppWidgetLoad &load) {
        m_fetching = false;
        m_loaded = true;
        m_noKeychain = load.noKeychain;
        // A value missing from the load leaves the member as it was.
        if (load.cookie) {
            m_cookie = *load.cookie;
            emit cookieLoaded();
        }
        if (load.serverindex)
            m_serverindex = *load.serverindex;
        emit changed();
    });
}

QString AppWidgetPageModel::editCookie(const QString &shown, int cursor)
{
    const MaskedEdit edit = applyMaskedEdit(m_cookie, shown, cursor);
    // No cookieLoaded here: the input takes its new text from the return value.
    m_cookie = edit.text;
    return edit.shown;
}

void AppWidgetPageModel::chooseRegion(int index)
{
    // serverLabel() indexes the list unchecked, so an index outside it is refused; picking the
    // current region again emits nothing.
    if (index < 0 || index >= int(ServerRegionList.size()) || index == m_serverindex)
        return;
    m_serverindex = index;
    emit changed();
}

void AppWidgetPageModel::save()
{
    if (!m_loaded)
        return;
    saveAppWidget(servicesOf(m_controller), m_cookie, m_serverindex, this, [this](bool closePage) {
        if (closePage)
            emit closeRequested();
    });
}

void AppWidgetPageModel::openHelp()
{
    if (!m_controller)
        return;
    Localization &loc = m_controller->localization();
    const Translate tr = [&loc](const QString &key) { return loc.tr(key); };
    const QString website = m_controller->restConfig().websiteUrl;
    m_controller->openLink(QUrl(cookieHelpAddress(tr, website)), cookieHelpFailure(tr, website));
}
