/*
 * Keeps a list of keyed rows for Qt views and turns each new full list into the few change signals
 * it needs. setRows walks the wanted list against the held rows, and assign fills one row and
 * collects the roles that changed. A value that is itself a list of rows becomes a child model,
 * updated through its own setRows, so nesting can go deeper. Reads by role or by role name end in
 * present, which picks the child model or the plain value.
 */
#include "core/models/keyedlistmodel.h"

#include <QSet>

namespace {
constexpr int kKeyRole = Qt::UserRole;
// Column c is served as role kFirstRole + c, so "key" never takes a column's number.
constexpr int kFirstRole = Qt::UserRole + 1;

} // namespace

KeyedListModel::KeyedListModel(QStringList roles, QObject *parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{
}

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    names.insert(kKeyRole, "key");
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(kFirstRole + i, m_roles[i].toUtf8());
    return names;
}

// A child model wins over the stored value, which for such a column is still the raw nested list.
// A column outside the row, as a built-in role such as display gives, yields an invalid QVariant.
QVariant KeyedListModel::present(const Row &row, int column) const
{
    if (auto it = row.children.constFind(column); it != row.children.constEnd())
        return QVariant::fromValue<QObject *>(*it);
    return row.values.value(column);
}

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    if (role == kKeyRole)
        return row.key;
    return present(row, role - kFirstRole);
}

QVariant KeyedListModel::get(int row, const QString &role) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    if (role == QLatin1String("key"))
        return m_rows[size_t(row)].key;
    const int column = int(m_roles.indexOf(role));
    return column < 0 ? QVariant() : present(m_rows[size_t(row)], column);
}

int KeyedListModel::indexOfKey(const QString &key) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return int(i);
    return -1;
}

// Old values stay in the row until the last step, because the comparison needs them. A null
// changedRoles means nobody has to be told, as for a row being inserted.
void KeyedListModel::assign(Row &row, const KeyedRow &source, QList<int> *changedRoles)
{
    // Runs to the longer of the two lists, so a column that the new row lacks is still seen as
    // changed.
    const int n = int(std::max(source.values.size(), row.values.size()));
    QVariantList values = source.values;
    const QVariant none;
    for (int c = 0; c < n; ++c) {
        // By reference: a nested list is a whole vector of rows, not to be copied.
        const QVariant &next = c < source.values.size() ? source.values.at(c) : none;
        if (next.metaType() == QMetaType::fromType<KeyedRows>()) {
            KeyedListModel *child = row.children.value(c);
            const auto &nested = *static_cast<const KeyedRows *>(next.constData());
            if (!child) {
                // Nested rows use the parent's role names declared for them.
                QStringList roles = m_childRoles.value(m_roles.value(c));
                child = new KeyedListModel(roles, this);
                child->m_childRoles = m_childRoles;
                row.children.insert(c, child);
                if (changedRoles)
                    changedRoles->append(kFirstRole + c);
            }
            // A kept child reports its own row changes, so the parent's role is signalled only
            // when the child first appears.
            child->setRows(nested.rows);
            continue;
        }
        // The column no longer holds a nested list. deleteLater leaves the child alive for now,
        // since a view may still be using it.
        if (auto it = row.children.find(c); it != row.children.end()) {
            (*it)->deleteLater();
            row.children.erase(it);
            if (changedRoles)
                changedRoles->append(kFirstRole + c);
        }
        if (changedRoles && (c < row.values.size() ? row.values.at(c) : none) != next)
            changedRoles->append(kFirstRole + c);
    }
    row.values = std::move(values);
}

// Matching goes by key alone, so keys should be unique within a list. From a, b, c to c, a, d: b
// is dropped, c is removed further down and inserted at 0, a is updated in place, and d is
// inserted at 2.
void KeyedListModel::setRows(const std::vector<KeyedRow> &rows)
{
    const int before = int(m_rows.size());
    // The usual case, the same keys in the same order, needs no key set.
    bool sameKeys = rows.size() == m_rows.size();
    for (size_t i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows[i].key == m_rows[i].key;
    QSet<QString> wanted;
    if (!sameKeys)
        for (const auto &r : rows)
            wanted.insert(r.key);

    // Drop rows whose key is gone, from the end so indexes stay valid.
    for (int i = sameKeys ? -1 : int(m_rows.size()) - 1; i >= 0; --i) {
        if (wanted.contains(m_rows[size_t(i)].key))
            continue;
        beginRemoveRows({}, i, i);
        for (auto *child : std::as_const(m_rows[size_t(i)].children))
            child->deleteLater();
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }

    for (int i = 0; i < int(rows.size()); ++i) {
        const KeyedRow &next = rows[size_t(i)];
        if (i < int(m_rows.size()) && m_rows[size_t(i)].key == next.key) {
            QList<int> changed;
            assign(m_rows[size_t(i)], next, &changed);
            // Sent after assign has stored the new values, so a view that reads back at once gets
            // them.
            if (!changed.isEmpty())
                emit dataChanged(index(i), index(i), changed);
            continue;
        }
        // A key that sits further down (the order changed) is removed and
        // inserted here: there are no moves.
        for (int j = i + 1; j < int(m_rows.size()); ++j) {
            if (m_rows[size_t(j)].key != next.key)
                continue;
            beginRemoveRows({}, j, j);
            for (auto *child : std::as_const(m_rows[size_t(j)].children))
                child->deleteLater();
            m_rows.erase(m_rows.begin() + j);
            endRemoveRows();
            break;
        }
        beginInsertRows({}, i, i);
        Row row;
        row.key = next.key;
        // No roles are collected: a view reads an inserted row in full.
        assign(row, next, nullptr);
        m_rows.insert(m_rows.begin() + i, std::move(row));
        endInsertRows();
    }
    // Removals and insertions that cancel out, as in a reorder, leave the count alone and send
    // nothing here.
    if (int(m_rows.size()) != before)
        emit countChanged();
}
