#pragma once
#include "core/models/keyedlistmodel.h"

#include <QObject>
#include <QVariantList>
#include <optional>
#include <QtQml/qqmlregistration.h>

class PageController;

// The build library page ("Revud Avid"): the character filter, the verified
// and all-builds lists with their page numbers and counts, and the cards.
// Each opening of the page makes a new one, so it starts at "ALL", page 1.
class BuildLibraryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList filterItems READ filterItems CONSTANT)
    Q_PROPERTY(QString filtercharacter READ filtercharacter NOTIFY filterChanged)
    Q_PROPERTY(int filterIndex READ filterIndex NOTIFY filterChanged)
    Q_PROPERTY(QObject *verifiedCards READ verifiedCards CONSTANT)
    Q_PROPERTY(QObject *allCards READ allCards CONSTANT)
    Q_PROPERTY(bool verifiedLoading READ verifiedLoading NOTIFY verifiedChanged)
    Q_PROPERTY(bool allLoading READ allLoading NOTIFY allChanged)
    Q_PROPERTY(QVariantMap verifiedPaging READ verifiedPaging NOTIFY verifiedChanged)
    // {failed, heading, detail, retry}: why the list is not there (listFailureMap).
    Q_PROPERTY(QVariantMap verifiedFailure READ verifiedFailure NOTIFY verifiedChanged)
    Q_PROPERTY(QVariantMap allFailure READ allFailure NOTIFY allChanged)
    Q_PROPERTY(QVariantMap allPaging READ allPaging NOTIFY allChanged)
public:
    explicit BuildLibraryModel(QObject *parent = nullptr);

    QVariantList filterItems() const;
    QString filtercharacter() const { return m_filter; }
    int filterIndex() const;
    QObject *verifiedCards() const { return m_verified.cards; }
    QObject *allCards() const { return m_all.cards; }
    bool verifiedLoading() const { return m_verified.loading; }
    bool allLoading() const { return m_all.loading; }
    QVariantMap verifiedPaging() const { return paging(m_verified); }
    QVariantMap allPaging() const { return paging(m_all); }
    QVariantMap verifiedFailure() const { return failure(m_verified); }
    QVariantMap allFailure() const { return failure(m_all); }
    int pagenum() const { return m_all.page; }
    int vpagenum() const { return m_verified.page; }
    int pagecount() const { return m_all.count; }
    int vpagecount() const { return m_verified.count; }

    // The page is shown: both lists ask for their first page.
    Q_INVOKABLE void start();
    // The filter drop-down: always asks both lists again, even for the same key.
    Q_INVOKABLE void chooseFilter(const QString &key);
    Q_INVOKABLE void previousPage(bool verified);
    Q_INVOKABLE void nextPage(bool verified);
    // A failed list's "Try again": the same page with the same filter.
    Q_INVOKABLE void retry(bool verified);
    // A card's buttons.
    Q_INVOKABLE void copyPanel(const QString &buildinfo);
    Q_INVOKABLE void openBuildLink(const QString &buildId);

    static const QStringList &cardRoles();

signals:
    void filterChanged();
    void verifiedChanged();
    void allChanged();

private:
    struct Area {
        bool verified = false;
        int page = 1;
        int count = 1;
        bool loading = true;
        std::optional<int> failedStatus; // the failed reply's status, 0 without one
        int latest = 0; // serial of the request whose reply may be shown
        KeyedListModel *cards = nullptr;
    };
    void request(Area &area);
    void changed(const Area &area);
    static QVariantMap paging(const Area &area);
    QVariantMap failure(const Area &area) const;

    PageController *m_page;
    QString m_filter = QStringLiteral("ALL");
    Area m_verified;
    Area m_all;
};
