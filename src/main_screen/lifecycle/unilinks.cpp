/*
 * Opens the app widget page for matching deep links on iOS and logs the others. It first asks the
 * source for the initial link and, whether that succeeds or fails, then listens for later ones.
 * Each stage keeps its connections in its own list, so cancel can end either.
 */
#include "main_screen/lifecycle/unilinks.h"

#include "core/platform/deeplinks.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLinks, "lumivane")

UniLinks::UniLinks(Platform platform, DeepLinkSource &source, std::function<void()> openAppWidgetPage,
                   QObject *parent)
    : QObject(parent), m_platform(platform), m_source(source), m_openAppWidgetPage(std::move(openAppWidgetPage))
{
}

void UniLinks::initUniLinks()
{
    // A repeated call while the question is pending or links are being received does nothing;
    // otherwise one link could open the page twice.
    if (m_platform != Platform::IOS || !m_initial.isEmpty() || subscribed())
        return;
    m_initial.append(connect(&m_source, &DeepLinkSource::initialLinkReady, this, [this](const QString &link) {
        dropInitial();
        onInitialLink(link);
        subscribe();
    }));
    // A failed question is ignored; later links are listened to all the same.
    m_initial.append(connect(&m_source, &DeepLinkSource::initialLinkFailed, this, [this](const QString &) {
        dropInitial();
        subscribe();
    }));
    // Asked only after connecting, so an answer emitted during this call is still heard.
    m_source.requestInitialLink();
}

void UniLinks::onInitialLink(const QString &link)
{
    if (isAppWidgetLink(link))
        m_openAppWidgetPage();
    else
        qCInfo(lcLinks).noquote() << (link.isNull() ? QStringLiteral("null") : link);
}

void UniLinks::subscribe()
{
    m_subscription.append(connect(&m_source, &DeepLinkSource::linkReceived, this, [this](const QString &link) {
        if (isAppWidgetLink(link))
            m_openAppWidgetPage();
        else
            qCInfo(lcLinks).noquote() << link;
    }));
    m_subscription.append(connect(&m_source, &DeepLinkSource::linkError, this, [](const QString &error) {
        qCInfo(lcLinks).noquote() << QStringLiteral("got err: ") + error;
    }));
}

// Removes both connections, as either answer settles the question and a second one would subscribe
// again.
void UniLinks::dropInitial()
{
    for (const QMetaObject::Connection &c : std::as_const(m_initial))
        disconnect(c);
    m_initial.clear();
}

void UniLinks::cancel()
{
    dropInitial();
    for (const QMetaObject::Connection &c : std::as_const(m_subscription))
        disconnect(c);
    m_subscription.clear();
}
