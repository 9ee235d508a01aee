#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class KeyedListModel;
class StateHost;
struct MyHomePageState;

// The sub-stat editor of one artifact piece as QML sees it. It keeps no copy
// of any value: every action writes the state through the page's state host,
// hands its text over as the dialog's result so the page behind rebuilds, and
// the rows are read back from the state.
class SubStatEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int piece READ piece WRITE setPiece NOTIFY pieceChanged)
    // Rows refresh only while active (the dialog is shown).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QObject *rows READ rows CONSTANT)
public:
    explicit SubStatEditor(QObject *parent = nullptr);

    int piece() const { return m_piece; }
    void setPiece(int piece);
    bool active() const { return m_active; }
    void setActive(bool active);
    QString title() const { return m_title; }
    QObject *rows() const;

    // row is 0..9 in the order shown.
    Q_INVOKABLE void toggle(int row, bool checked);
    Q_INVOKABLE void stepDown(int row);
    Q_INVOKABLE void stepUp(int row);
    Q_INVOKABLE void slide(int row, double position);
    Q_INVOKABLE void tapRow(int row);

signals:
    void pieceChanged();
    void activeChanged();
    void titleChanged();

private:
    StateHost *host() const;
    void apply(const std::function<std::optional<QString>(MyHomePageState &)> &action);
    void refresh();

    KeyedListModel *m_rows;
    int m_piece = 1;
    bool m_active = true;
    QString m_title;
};
