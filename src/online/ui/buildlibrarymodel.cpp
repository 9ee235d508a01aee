/*
 * Keeps two paged lists of build cards, the verified ones and all of them, under one shared
 * character filter. The page buttons, the filter and the retry store their new page or key, if
 * there is one, and then go through request(). That marks the list as loading, sends the GET and
 * later puts either cards or a failure status in place. Each list has its own page, count and
 * request serial, so one can fail or wait while the other shows its cards.
 */
#include "buildlibrarymodel.h"

#include "core/data/roster.h"
#include "online/rest/buildupload.h"
#include "online/rest/pageviews.h"
#include "online/rest/restclient.h"
#include "pagecontroller.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>

Q_LOGGING_CATEGORY(lcLibrary, "lumivane")

BuildLibraryModel::BuildLibraryModel(QObject *parent) : QObject(parent), m_page(PageController::instance())
{
    m_verified.verified = true;
    m_verified.cards = new KeyedListModel(cardRoles(), this);
    m_all.cards = new KeyedListModel(cardRoles(), this);
}

const QStringList &BuildLibraryModel::cardRoles()
{
    // Rows built in request() give their values in this same order, so a role added or moved here
    // needs the same change there.
    static const QStringList roles{
        QStringLiteral("buildId"),     QStringLiteral("consText"),    QStringLiteral("numberText"),
        QStringLiteral("splashImage"), QStringLiteral("accentColor"), QStringLiteral("weaponImage"),
        QStringLiteral("refinementText"), QStringLiteral("setAImage"), QStringLiteral("setBImage"),
        QStringLiteral("title"),       QStringLiteral("info"),        QStringLiteral("official"),
        QStringLiteral("buildinfo")};
    return roles;
}

QVariantList BuildLibraryModel::filterItems() const
{
    QVariantList items;
    auto add = [&](const QString &key) {
        // Without a page controller the bare key serves as the label.
        items.append(QVariantMap{{QStringLiteral("value"), key},
                                 {QStringLiteral("label"), m_page ? m_page->tr(key) : key}});
    };
    add(QStringLiteral("ALL"));
    for (const RosterEntry &e : CharacterRoster)
        add(e.key.toString());
    return items;
}

int BuildLibraryModel::filterIndex() const
{
    if (m_filter == QLatin1String("ALL"))
        return 0;
    // The roster follows "ALL" in filterItems(), so its entry 0 is drop-down index 1.
    for (std::size_t i = 0; i < CharacterRoster.size(); ++i)
        if (CharacterRoster[i].key == m_filter)
            return int(i) + 1;
    return 0;
}

QVariantMap BuildLibraryModel::paging(const Area &area)
{
    const PagingRow row = pagingRow(area.page, area.count);
    return {{QStringLiteral("label"), row.label},
            {QStringLiteral("previousEnabled"), row.previousEnabled},
            {QStringLiteral("nextEnabled"), row.nextEnabled}};
}

QVariantMap BuildLibraryModel::failure(const Area &area) const
{
    return listFailureMap(area.failedStatus, [this](const QString &key) { return m_page ? m_page->tr(key) : key; });
}

void BuildLibraryModel::changed(const Area &area)
{
    // The flag is set once, in the constructor, and decides which signal makes QML read the list's
    // properties again.
    if (area.verified)
        emit verifiedChanged();
    else
        emit allChanged();
}

void BuildLibraryModel::start()
{
    request(m_verified);
    request(m_all);
}

void BuildLibraryModel::chooseFilter(const QString &key)
{
    // A key that is neither "ALL" nor in the roster changes nothing and sends nothing.
    if (key != QLatin1String("ALL") && !rosterEntry(key))
        return;
    m_filter = key;
    emit filterChanged();
    request(m_verified);
    request(m_all);
}

void BuildLibraryModel::previousPage(bool verified)
{
    Area &area = verified ? m_verified : m_all;
    if (area.page == 1)
        return;
    --area.page;
    request(area);
}

void BuildLibraryModel::nextPage(bool verified)
{
    Area &area = verified ? m_verified : m_all;
    // Until a reply brings a count, page and count are both 1, so this button does nothing.
    if (area.page == area.count)
        return;
    ++area.page;
    request(area);
}

void BuildLibraryModel::retry(bool verified)
{
    request(verified ? m_verified : m_all);
}

void BuildLibraryModel::request(Area &area)
{
    // Two quick presses may take serials 4 and 5; the reply to 4 then finds latest at 5 and is
    // dropped, whichever arrives first.
    const int serial = ++area.latest;
    area.loading = true;
    area.failedStatus.reset();
    changed(area);
    QNetworkAccessManager *network = m_page ? m_page->network() : nullptr;
    if (!network) {
        qCWarning(lcLibrary) << "build list: no network";
        area.loading = false;
        // Zero, not an empty value: empty means the list has not failed.
        area.failedStatus = 0;
        changed(area);
        return;
    }
    const QUrl url(m_page->restConfig().serverUrl + buildListPath(area.verified, area.page, m_filter));
    Area *target = &area;
    httpGet(*network, url, this, [this, target, serial](const HttpResult &reply) {
        // Only the reply to the latest request of a list is shown.
        if (serial != target->latest)
            return;
        const ServerPage<DBuild> page = readBuildPage(reply.status, reply.body);
        // Taken before the ok() test, so a count that did arrive is kept even when the page is
        // refused.
        if (page.pageCount)
            target->count = *page.pageCount;
        if (!page.ok()) {
            qCWarning(lcLibrary).noquote() << "build list:" << (reply.status == 0 ? reply.transportError : page.error);
            // Said on the page with a way to ask again, never an endless busy circle.
            target->loading = false;
            // The cards are left alone here; only a good reply replaces them.
            target->failedStatus = reply.status;
            changed(*target);
            return;
        }
        std::vector<KeyedRow> rows;
        for (const DBuild &b : page.items) {
            const std::optional<BuildCardView> v = buildCardView(b);
            if (!v)
                continue;
            // The position in front keeps keys apart when a build comes twice: "0:abc" and
            // "1:abc". Builds without a card view are skipped and take no number.
            rows.push_back({QString::number(rows.size()) + u':' + v->id,
                            {v->id, v->consText, v->numberText, v->splashImage, v->accentColor, v->weaponImage,
                             v->refinementText, v->setAImage, v->setBImage, v->title, v->info, v->official,
                             v->buildinfo}});
        }
        // The rows go in before changed() is raised, so QML sees the new cards as soon as loading
        // turns false.
        target->cards->setRows(std::move(rows));
        target->loading = false;
        changed(*target);
    }, kGetStallMs, m_page->restConfig().exchangeMs);
}

void BuildLibraryModel::copyPanel(const QString &buildinfo)
{
    if (m_page)
        m_page->copyToClipboard(buildinfo);
}

void BuildLibraryModel::openBuildLink(const QString &buildId)
{
    if (!m_page)
        return;
    const Translate tr = [this](const QString &key) { return m_page->tr(key); };
    const QString website = m_page->restConfig().websiteUrl;
    m_page->openLink(QUrl(shareLink(tr, website, buildId)), shareLinkFailure(tr, website, buildId));
}
