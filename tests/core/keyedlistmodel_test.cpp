/*
 * Checks how a keyed list model turns a complete new list of rows into small changes. Each test
 * fills the model through setRows(), then passes another full list and looks at the signals or at
 * the resulting rows. Rows are matched by key, so a kept key is updated in place and only real
 * differences are signalled. The later tests cover reading by role name, reading outside the list,
 * and nested models that survive an update of their parent row.
 */
#include "core/models/keyedlistmodel.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Builds a row for a model with a single role. Values are positional, matching the role list given
// to the model's constructor; the key stands apart from them and is readable under the role name
// "key".
KeyedRow row(const QString &key, const QVariant &value)
{
    return {key, {value}};
}
} // namespace

class KeyedListModelTest : public QObject {
    Q_OBJECT
private slots:
    void updateInPlaceSignalsOnlyChangedRows()
    {
        KeyedListModel model({QStringLiteral("value")});
        model.setRows({row("a", 1), row("b", 2), row("c", 3)});
        // The spies are attached after the first fill, so they count only what the later calls
        // signal.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        model.setRows({row("a", 1), row("b", 20), row("c", 3)});
        QCOMPARE(changed.count(), 1);
        // Argument 0 of dataChanged is the top left index, here the row of "b".
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(model.get(1, QStringLiteral("value")).toInt(), 20);

        model.setRows({row("a", 1), row("b", 20), row("c", 3)});
        QCOMPARE(changed.count(), 1); // nothing changed, nothing signalled
    }

    void insertAndRemoveByKey()
    {
        KeyedListModel model({QStringLiteral("value")});
        model.setRows({row("a", 1), row("c", 3)});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.setRows({row("a", 1), row("b", 2), row("c", 3)});
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted and rowsRemoved is the first affected row; argument 0 is the
        // parent index.
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        QCOMPARE(removed.count(), 0);

        model.setRows({row("b", 2), row("c", 3)});
        // The spy has been listening since before the insertion, which removed nothing, so this
        // count belongs to the last call alone.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(model.indexOfKey(QStringLiteral("c")), 1);
        QCOMPARE(model.count(), 2);

        // A row between others goes, its neighbours stay.
        model.setRows({row("a", 1), row("b", 2), row("c", 3)});
        model.setRows({row("a", 1), row("c", 3)});
        // Restoring "a" and then dropping "b" leaves several signals behind; last() picks the
        // removal of the middle row.
        QCOMPARE(removed.last().at(1).toInt(), 1);
        QCOMPARE(model.get(0, QStringLiteral("key")).toString(), QStringLiteral("a"));
        QCOMPARE(model.get(1, QStringLiteral("key")).toString(), QStringLiteral("c"));
    }

    void reorderIsRemoveThenInsert()
    {
        KeyedListModel model({QStringLiteral("value")});
        model.setRows({row("a", 1), row("b", 2)});
        // The same two keys swap places. What counts is the final order, read back through get().
        model.setRows({row("b", 2), row("a", 1)});
        QCOMPARE(model.get(0, QStringLiteral("key")).toString(), QStringLiteral("b"));
        QCOMPARE(model.get(1, QStringLiteral("key")).toString(), QStringLiteral("a"));
    }

    // A view's delegates read each row by role name through data().
    void viewsReadRowsByRoleName()
    {
        KeyedListModel model({QStringLiteral("title"), QStringLiteral("value")});
        model.setRows({{QStringLiteral("a"), {QStringLiteral("A"), 1}}, {QStringLiteral("b"), {QStringLiteral("B"), 2}}});
        const QHash<int, QByteArray> names = model.roleNames();
        // Role numbers are looked up by name instead of being assumed. A name the model does not
        // offer becomes role -1, so a renamed role shows up as a wrong value.
        auto read = [&](int row, const QByteArray &name) { return model.data(model.index(row), names.key(name, -1)); };
        QCOMPARE(read(1, "key"), QVariant(QStringLiteral("b")));
        QCOMPARE(read(1, "title"), QVariant(QStringLiteral("B")));
        QCOMPARE(read(1, "value"), QVariant(2));
        QCOMPARE(read(0, "value"), QVariant(1));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowCount(model.index(0)), 0); // a list: no row has children
    }

    // QML asks get() for rows past either end (a view's index before its
    // model caught up): an empty value, never a row beyond the list.
    void getOutsideTheRowsIsEmpty_data()
    {
        // Three rows give valid positions 0 to 2, so the data takes the last valid one and the
        // nearest position outside on each side. The expected columns are QVariants because an
        // invalid QVariant is itself the expected answer outside the list.
        QTest::addColumn<int>("at");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("the last row") << 2 << QVariant(QStringLiteral("c")) << QVariant(3);
        QTest::newRow("one past the end") << 3 << QVariant() << QVariant();
        QTest::newRow("before the first") << -1 << QVariant() << QVariant();
    }

    void getOutsideTheRowsIsEmpty()
    {
        QFETCH(int, at);
        QFETCH(QVariant, key);
        QFETCH(QVariant, value);
        KeyedListModel model({QStringLiteral("value")});
        model.setRows({row("a", 1), row("b", 2), row("c", 3)});
        // The key too: a row read past the end holds at best an empty key,
        // which is still a value.
        QCOMPARE(model.get(at, QStringLiteral("key")), key);
        QCOMPARE(model.get(at, QStringLiteral("value")), value);
    }

    // A role can hold a nested list. The model exposes it as a child model, and that child object
    // must stay the same while its parent's key stays, or a view bound to it would lose its rows
    // and state.
    void childModelsAreKeptByKey()
    {
        KeyedListModel model({QStringLiteral("title"), QStringLiteral("children")});
        // Names the nested role and the roles inside it, ahead of the first rows that carry such a
        // list.
        model.setChildRoles(QStringLiteral("children"), {QStringLiteral("value")});
        // nested(1) makes x = 1 and y = 2; nested(5) makes x = 5 and y = 6.
        auto nested = [](int v) { return QVariant::fromValue(KeyedRows{{row("x", v), row("y", v + 1)}}); };
        model.setRows({{QStringLiteral("g"), {QStringLiteral("Group"), nested(1)}}});
        // get() hands the child out as a QObject pointer inside a QVariant, so it has to be cast
        // back.
        auto *child = qobject_cast<KeyedListModel *>(model.get(0, QStringLiteral("children")).value<QObject *>());
        QVERIFY(child);
        QCOMPARE(child->get(1, QStringLiteral("value")).toInt(), 2);

        QSignalSpy parentChanged(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy childChanged(child, &QAbstractItemModel::dataChanged);
        model.setRows({{QStringLiteral("g"), {QStringLiteral("Group"), nested(5)}}});
        // The same pointer as before the update: the child was refilled, not replaced.
        QCOMPARE(model.get(0, QStringLiteral("children")).value<QObject *>(), child);
        // Title and child pointer are both unchanged, so the parent row has nothing to signal.
        QCOMPARE(parentChanged.count(), 0);
        // One signal for each child row, x going from 1 to 5 and y from 2 to 6.
        QCOMPARE(childChanged.count(), 2);
        QCOMPARE(child->get(0, QStringLiteral("value")).toInt(), 5);
    }
};

LUMIVANE_TEST(KeyedListModelTest)
#include "keyedlistmodel_test.moc"
