/*
 * Loads the video page from two separate requests, one for the number of pages and one for the
 * cards of the current page. start() sends both, the page buttons ask only for a new list, and
 * retry() repeats the list and, if needed, the count. List replies are matched to the latest
 * request by serial. A failed count is only logged and leaves the count at 1, while a failed list
 * is shown through failure(). Both report through the one changed() signal.
 */
#include "videopagemodel.h"

#include "online/rest/pageviews.h"
#include "online/rest/restclient.h"
#include "pagecontroller.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>

Q_LOGGING_CATEGORY(lcVideos, "lumivane")

VideoPageModel::VideoPageModel(QObject *parent)
    : QObject(parent), m_controller(PageController::instance()), m_videos(new KeyedListModel(cardRoles(), this))
{
}

const QStringList &VideoPageModel::cardRoles()
{
    // fetchDVideoList() gives each row's values in this same order, so the two must change
    // together.
    static const QStringList roles{QStringLiteral("image"),       QStringLiteral("title"),
                                   QStringLiteral("user"),        QStringLiteral("videolink"),
                                   QStringLiteral("hasBuild"),    QStringLiteral("buildlink"),
                                   QStringLiteral("showDescription"), QStringLiteral("description")};
    return roles;
}

QVariantMap VideoPageModel::paging() const
{
    const PagingRow row = pagingRow(m_page, m_count);
    return {{QStringLiteral("label"), row.label},
            {QStringLiteral("previousEnabled"), row.previousEnabled},
            {QStringLiteral("nextEnabled"), row.nextEnabled}};
}

QVariantMap VideoPageModel::failure() const
{
    return listFailureMap(m_failedStatus,
                          [this](const QString &key) { return m_controller ? m_controller->tr(key) : key; });
}

QVariantMap VideoPageModel::gridLayout(double width) const
{
    const VideoGrid g = videoGrid(width);
    return {{QStringLiteral("columns"), g.columns},
            {QStringLiteral("cardWidth"), g.cardWidth},
            {QStringLiteral("gap"), g.gap}};
}

void VideoPageModel::start()
{
    // The flag stays set even if the requests fail; from then on retry() is the way to ask again
    // for the same page.
    if (m_started)
        return;
    m_started = true;
    fetchpagenum();
    fetchDVideoList();
}

void VideoPageModel::previousPage()
{
    if (m_page == 1)
        return;
    --m_page;
    fetchDVideoList();
}

void VideoPageModel::nextPage()
{
    // Until the count arrives it is 1, the same as the first page, so there is nowhere to go yet.
    if (m_page == m_count)
        return;
    ++m_page;
    fetchDVideoList();
}

void VideoPageModel::retry()
{
    if (!m_countKnown)
        fetchpagenum();
    fetchDVideoList();
}

void VideoPageModel::fetchpagenum()
{
    QNetworkAccessManager *network = m_controller ? m_controller->network() : nullptr;
    // Nothing is reported here because both callers go on to fetchDVideoList(), which shows the
    // missing network as a failure.
    if (!network)
        return;
    const QUrl url(m_controller->restConfig().serverUrl + videoCountPath());
    httpGet(*network, url, this, [this](const HttpResult &reply) {
        const ServerPage<DVideo> page = readVideoCount(reply.status, reply.body);
        if (!page.ok()) {
            qCWarning(lcVideos).noquote() << "video count:" << (reply.status == 0 ? reply.transportError : page.error);
            return;
        }
        m_countKnown = true;
        // A count equal to the one held, such as 1 at the start, raises no signal.
        if (page.pageCount && *page.pageCount != m_count) {
            m_count = *page.pageCount;
            emit changed();
        }
    }, kGetStallMs, m_controller->restConfig().exchangeMs);
}

void VideoPageModel::fetchDVideoList()
{
    // Going from page 2 to page 3 before the reply comes raises the serial, so page 2's late reply
    // cannot put its cards under number 3.
    const int serial = ++m_latest;
    m_loading = true;
    // The old failure is cleared at once, so the page shows the busy state and not both.
    m_failedStatus.reset();
    emit changed();
    QNetworkAccessManager *network = m_controller ? m_controller->network() : nullptr;
    if (!network) {
        qCWarning(lcVideos) << "video list: no network";
        m_loading = false;
        // Zero means there was no reply; an empty value would mean no failure.
        m_failedStatus = 0;
        emit changed();
        return;
    }
    const QUrl url(m_controller->restConfig().serverUrl + videoListPath(m_page));
    httpGet(*network, url, this, [this, serial](const HttpResult &reply) {
        if (serial != m_latest)
            return; // a newer page was asked for
        const ServerPage<DVideo> page = readVideoPage(reply.status, reply.body);
        if (!page.ok()) {
            qCWarning(lcVideos).noquote() << "video list:" << (reply.status == 0 ? reply.transportError : page.error);
            // Said on the page with a way to ask again, never an endless busy circle.
            m_loading = false;
            // The page number and the earlier cards stay as they are, so a retry asks for the page
            // that failed.
            m_failedStatus = reply.status;
            emit changed();
            return;
        }
        std::vector<KeyedRow> rows;
        for (const DVideo &video : page.items) {
            const VideoCardView v = videoCardView(video);
            // The key is page and position, so the third card of page 2 is "2:2". Each change of
            // m_page is followed by a new request, so past the serial test m_page is still the
            // page this reply was asked for.
            rows.push_back({QString::number(m_page) + u':' + QString::number(rows.size()),
                            {v.image, v.title, v.user, v.videolink, v.hasBuild, v.buildlink, v.showDescription,
                             v.description}});
        }
        // The rows are set before loading is cleared and announced, so the cards are ready when
        // the busy state ends.
        m_videos->setRows(std::move(rows));
        m_loading = false;
        emit changed();
    }, kGetStallMs, m_controller->restConfig().exchangeMs);
}

void VideoPageModel::openLink(const QString &link)
{
    if (!m_controller)
        return;
    m_controller->openLink(QUrl(link));
}
