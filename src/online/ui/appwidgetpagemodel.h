#pragma once
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class PageController;

// The home-screen panel set-up page: the cookie (kept here, shown only
// masked) and the chosen region, loaded once per opening and stored by save().
class AppWidgetPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString shownCookie READ shownCookie NOTIFY cookieLoaded)
    Q_PROPERTY(int serverIndex READ serverIndex NOTIFY changed)
    Q_PROPERTY(QString serverLabel READ serverLabel NOTIFY changed)
    Q_PROPERTY(QStringList regionLabels READ regionLabels CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The keychain could not be reached: the page says the cookie is not kept.
    Q_PROPERTY(bool noKeychain READ noKeychain NOTIFY changed)
public:
    explicit AppWidgetPageModel(QObject *parent = nullptr);

    QString shownCookie() const;
    const QString &cookietext() const { return m_cookie; }
    int serverIndex() const { return m_serverindex; }
    QString serverLabel() const;
    static QStringList regionLabels();
    bool loaded() const { return m_loaded; }
    bool noKeychain() const { return m_noKeychain; }

    // The page is in place: loads the stored values (once).
    Q_INVOKABLE void fetchserverstaus();
    // The input now shows `shown` with its cursor at `cursor`: carries the
    // edit over to the cookie and returns what the input is to show.
    Q_INVOKABLE QString editCookie(const QString &shown, int cursor);
    Q_INVOKABLE void chooseRegion(int index);
    // "Save": does nothing until the stored values are loaded, so a quick tap
    // cannot overwrite a stored cookie with the empty initial one.
    Q_INVOKABLE void save();
    Q_INVOKABLE void openHelp();

signals:
    void changed();
    // The input is to show shownCookie (a load replaced what was typed).
    void cookieLoaded();
    // A save on iOS handed everything to the native panel: the page goes.
    void closeRequested();

private:
    PageController *m_controller;
    QString m_cookie;
    int m_serverindex = 0;
    bool m_loaded = false;
    bool m_noKeychain = false;
    bool m_fetching = false;
};
