#pragma once
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

// A network manager that hands Qt each request with its transfer timeout,
// when it has one, cut to `shortMs`, so a test sees a silent server's request
// end without waiting the real bound; a request without one still waits for
// ever. The timeout each request asked for is kept.
class ShortTimeoutNetwork : public QNetworkAccessManager {
public:
    explicit ShortTimeoutNetwork(int cutTo = 1000) : shortMs(cutTo) {}
    int shortMs;
    QList<int> asked;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        asked.append(request.transferTimeout());
        QNetworkRequest shorter(request);
        if (request.transferTimeout() > 0)
            shorter.setTransferTimeout(shortMs);
        return QNetworkAccessManager::createRequest(op, shorter, data);
    }
};
