#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class KeyedListModel;
class PageController;
class ShowcaseTries;

// The Import from uid dialog as QML sees it. It keeps nothing of its own
// but the try still waiting: the UID, the slots and the last reply live in
// the state, so a dialog opened again shows them at once. It lives as long
// as the dialog; a try the dialog's closing abandoned never answers.
class UidImport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uidText READ uidText NOTIFY changed)
    Q_PROPERTY(QObject *cards READ cards CONSTANT)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY changed)
    Q_PROPERTY(QString hintColor READ hintColor NOTIFY changed)
public:
    explicit UidImport(QObject *parent = nullptr);

    QString uidText() const;
    QObject *cards() const;
    bool hintVisible() const;
    QString hintColor() const;

    // The dialog is about to show: the stored UID while none is typed.
    Q_INVOKABLE void open();
    // What the field keeps of new text: digits only, at most ten.
    Q_INVOKABLE QString filterUid(const QString &text) const;
    // The field's text changed (it admits up to ten digits).
    Q_INVOKABLE void editUid(const QString &text);
    // The "import" button: returns the seconds of count-down to start.
    Q_INVOKABLE int importTap(bool busy);
    // A card: applies the character of slot k.
    Q_INVOKABLE void applySlot(int slot);
    // The dialog is closing: the try still waiting is given up.
    Q_INVOKABLE void abandon();

signals:
    void changed();

private:
    void refresh();
    KeyedListModel *m_cards;
    ShowcaseTries *m_tries;
};
