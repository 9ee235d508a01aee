#pragma once
#include <QObject>
#include <QString>

// The platform's deep links: the link that launched the app and a stream of
// later ones. Only iOS delivers any; elsewhere nothing is ever emitted.
class DeepLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks for the link that launched the app. The answer comes once, later,
    // as initialLinkReady (a null text when there was none) or initialLinkFailed.
    virtual void requestInitialLink() = 0;

signals:
    void initialLinkReady(const QString &link);
    void initialLinkFailed(const QString &error);
    // The stream of links that arrive while the app runs.
    void linkReceived(const QString &link);
    void linkError(const QString &error);
};
