#pragma once
#include "core/models/keyedlistmodel.h"

#include <QObject>
#include <QVariantMap>
#include <optional>
#include <QtQml/qqmlregistration.h>

class PageController;

// The video page ("Recommended Video"): the page number, the page count
// (asked once per opening), and the cards of the page shown.
class VideoPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *videos READ videos CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int pagenum READ pagenum NOTIFY changed)
    Q_PROPERTY(int pagecount READ pagecount NOTIFY changed)
    Q_PROPERTY(QVariantMap paging READ paging NOTIFY changed)
    // {failed, heading, detail, retry}: why the list is not there (listFailureMap).
    Q_PROPERTY(QVariantMap failure READ failure NOTIFY changed)
public:
    explicit VideoPageModel(QObject *parent = nullptr);

    QObject *videos() const { return m_videos; }
    bool loading() const { return m_loading; }
    int pagenum() const { return m_page; }
    int pagecount() const { return m_count; }
    QVariantMap paging() const;
    QVariantMap failure() const;

    // The page is shown: the count request, once, and the first page.
    Q_INVOKABLE void start();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // A failed list's "Try again": the same page, and the page count again
    // if that never came.
    Q_INVOKABLE void retry();
    // {columns, cardWidth, gap} for a grid area this wide.
    Q_INVOKABLE QVariantMap gridLayout(double width) const;
    // "Open Video" / "Open Build": web addresses only.
    Q_INVOKABLE void openLink(const QString &link);

    static const QStringList &cardRoles();

signals:
    void changed();

private:
    void fetchpagenum();
    void fetchDVideoList();

    PageController *m_controller;
    KeyedListModel *m_videos;
    int m_page = 1;
    int m_count = 1;
    bool m_loading = true;
    bool m_started = false;
    bool m_countKnown = false;
    std::optional<int> m_failedStatus; // the failed list reply's status, 0 without one
    int m_latest = 0;
};
