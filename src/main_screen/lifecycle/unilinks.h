#pragma once
#include "core/platform/platform.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class DeepLinkSource;

// The one link the app answers; compared as a whole text.
inline const QString kAppWidgetLink = QStringLiteral("tarnwick://widget/open");
inline bool isAppWidgetLink(const QString &link) { return link == kAppWidgetLink; }

// The deep-link listener of the main page. It holds the subscription to the
// stream of later links (linksubscription) until cancel().
class UniLinks : public QObject {
    Q_OBJECT
public:
    UniLinks(Platform platform, DeepLinkSource &source, std::function<void()> openAppWidgetPage,
             QObject *parent = nullptr);

    // On iOS: asks for the launch link, then subscribes to later links. Does
    // nothing on any other platform.
    void initUniLinks();
    // Drops the subscription (and a launch-link question still open).
    void cancel();
    bool subscribed() const { return !m_subscription.isEmpty(); }

private:
    void onInitialLink(const QString &link);
    void subscribe();
    void dropInitial();

    Platform m_platform;
    DeepLinkSource &m_source;
    std::function<void()> m_openAppWidgetPage;
    QList<QMetaObject::Connection> m_initial;
    QList<QMetaObject::Connection> m_subscription;
};
