#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QVariant>
#include <vector>

class KeyedListModel;

// A list of rows for a KeyedListModel; a role value may itself be a KeyedRows
// (a nested list), which the model serves as a child model.
struct KeyedRow {
    QString key;
    QVariantList values; // one per role, in the model's role order
};
struct KeyedRows {
    std::vector<KeyedRow> rows;
};
Q_DECLARE_METATYPE(KeyedRows)

// A list model whose rows carry a stable key. setRows() updates rows in place
// and signals only the roles whose values changed, and inserts and removes by
// key, so QML delegates (their animations, open tiles, text cursors) persist.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit KeyedListModel(QStringList roles, QObject *parent = nullptr);

    // Role names of the child models served under a role that holds KeyedRows.
    void setChildRoles(const QString &role, QStringList childRoles) { m_childRoles.insert(role, std::move(childRoles)); }
    void setRows(const std::vector<KeyedRow> &rows);
    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE QVariant get(int row, const QString &role) const;
    Q_INVOKABLE int indexOfKey(const QString &key) const;

signals:
    void countChanged();

private:
    struct Row {
        QString key;
        QVariantList values;
        QHash<int, KeyedListModel *> children;
    };
    QVariant present(const Row &row, int column) const;
    void assign(Row &row, const KeyedRow &source, QList<int> *changedRoles);

    QStringList m_roles;
    QHash<QString, QStringList> m_childRoles;
    std::vector<Row> m_rows;
};
