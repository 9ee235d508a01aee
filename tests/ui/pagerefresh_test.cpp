#include "core/models/keyedlistmodel.h"
#include "core/theme/themetable.h"
#include "lookups.h"
#include "pagecontroller.h"
#include "panelpublisher.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <map>

namespace {

// Counts every signal of the objects it watches.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    void watch(QObject *o, int firstSignal)
    {
        const QMetaObject *mo = o->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("hit()"));
        for (int i = firstSignal; i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                connect(o, m, this, slot);
        }
    }
    QStringList names;
public slots:
    void hit() { names.append(sender()->metaObject()->method(senderSignalIndex()).name() + "@" +
                              sender()->metaObject()->className()); }
};

// What a model shows: per row its key and values (a child model by identity).
using Snapshot = std::vector<std::pair<QString, QVariantList>>;
Snapshot snapshot(const KeyedListModel &m)
{
    Snapshot out;
    const QHash<int, QByteArray> roles = m.roleNames();
    for (int r = 0; r < m.count(); ++r) {
        QVariantList values;
        for (int role = Qt::UserRole + 1; roles.contains(role); ++role)
            values.append(m.data(m.index(r), role));
        out.push_back({m.get(r, QStringLiteral("key")).toString(), values});
    }
    return out;
}

void settle(PageController &page)
{
    page.rebuild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class PageRefreshTest : public QObject {
    Q_OBJECT
private slots:
    void unchangedPageSignalsNothing_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("ganyu") << 0;
        QTest::newRow("hutao") << 4;
        QTest::newRow("diy") << 17;
    }

    // A rebuild that changes nothing re-binds nothing: no model and no
    // published part of the page emits anything.
    void unchangedPageSignalsNothing()
    {
        QFETCH(int, theme);
        QmlHarness h;
        h.theme->setThemeId(theme);
        settle(*h.page);
        settle(*h.page);

        SignalCounter counter;
        for (KeyedListModel *m : h.page->findChildren<KeyedListModel *>())
            counter.watch(m, QObject::staticMetaObject.methodCount());
        for (PanelPublisher *p : h.page->findChildren<PanelPublisher *>())
            counter.watch(p, QObject::staticMetaObject.methodCount());
        settle(*h.page);
        QVERIFY2(counter.names.isEmpty(), qPrintable(counter.names.join(u", ")));
    }

    // A closed picker keeps no options; shown, it follows the page.
    void pickersFillOnlyWhileShown()
    {
        QmlHarness h;
        settle(*h.page);
        NEED_AS(QObject, pickers, panelsOf(h), QStringLiteral("pickers"));
        auto *weapons = qobject_cast<KeyedListModel *>(pickers->property("weapons").value<QObject *>());
        QVERIFY(weapons);
        QCOMPARE(weapons->count(), 0);
        QMetaObject::invokeMethod(pickers, "load");
        QVERIFY(weapons->count() > 0);
        QVERIFY(weapons->indexOfKey(QStringLiteral("amos")) >= 0); // ganyu: bows
        h.page->selectcharacter(QStringLiteral("hutao"));
        settle(*h.page);
        QVERIFY(weapons->indexOfKey(QStringLiteral("amos")) < 0);
        QMetaObject::invokeMethod(pickers, "unload");
        h.page->selectcharacter(QStringLiteral("ganyu"));
        settle(*h.page);
        QVERIFY(weapons->indexOfKey(QStringLiteral("amos")) < 0); // closed: left as it was
    }

    // A closed drawer keeps no rows; shown, it follows the page, and opening
    // it again brings it up to date. A page entry tapped while it is closed
    // still opens under its translated title.
    void drawerFillsOnlyWhileShown()
    {
        QmlHarness h;
        settle(*h.page);
        auto *drawer = qobject_cast<KeyedListModel *>(h.page->drawer());
        const auto headerTitle = [drawer] {
            return drawer->get(drawer->indexOfKey(QStringLiteral("header")), QStringLiteral("title")).toString();
        };
        QCOMPARE(drawer->count(), 0);
        h.page->loadDrawer();
        QCOMPARE(headerTitle(), h.page->tr(QStringLiteral("ganyu")));
        h.page->selectcharacter(QStringLiteral("hutao"));
        settle(*h.page);
        QCOMPARE(headerTitle(), h.page->tr(QStringLiteral("hutao")));
        h.page->unloadDrawer();
        h.page->selectcharacter(QStringLiteral("ganyu"));
        settle(*h.page);
        QCOMPARE(headerTitle(), h.page->tr(QStringLiteral("hutao"))); // closed: left as it was
        h.page->loadDrawer();
        QCOMPARE(headerTitle(), h.page->tr(QStringLiteral("ganyu")));

        h.page->unloadDrawer();
        QSignalSpy pages(h.page.get(), &PageController::pageRequested);
        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.at(0).at(1).toString(), h.page->tr(QStringLiteral("Revud Avid")));
    }

    // Rebuilds that keep the character keep the control table: its controls
    // still apply after them; the custom character's own controls apply
    // only while it is chosen.
    void controlsFollowTheCharacter()
    {
        QmlHarness h;
        settle(*h.page);
        const QString diyField = QStringLiteral("diy/decimalfield:manualnormalatk");
        for (int level : {80, 90}) {
            h.page->setState([level](MyHomePageState &s) { s.level = level; });
            settle(*h.page);
        }
        h.page->applyControl(diyField, QStringLiteral("150"));
        QCOMPARE(h.page->state().manualnormalatk, 100.0); // not on the page
        h.page->selectcharacter(QStringLiteral("diy"));
        settle(*h.page);
        h.page->setState([](MyHomePageState &s) { s.level = 80; });
        settle(*h.page);
        h.page->applyControl(diyField, QStringLiteral("150"));
        QCOMPARE(h.page->state().manualnormalatk, 150.0);
        h.page->selectcharacter(QStringLiteral("ganyu"));
        settle(*h.page);
        h.page->applyControl(diyField, QStringLiteral("175"));
        QCOMPARE(h.page->state().manualnormalatk, 150.0);
    }

    // One value changed: each changed row signals exactly the roles whose
    // values differ, no more (a re-bound delegate) and no fewer (a stale one).
    void changedValueSignalsOnlyChangedRoles()
    {
        QmlHarness h;
        settle(*h.page);
        NEED_AS(QObject, cards, panelsOf(h), QStringLiteral("cards"));
        const QString level = [&] {
            auto *m = qobject_cast<KeyedListModel *>(cards->property("characterSliders").value<QObject *>());
            for (int i = 0; m && i < m->count(); ++i)
                if (m->get(i, QStringLiteral("key")).toString().endsWith(u":level"))
                    return m->get(i, QStringLiteral("key")).toString();
            return QString();
        }();
        QVERIFY(!level.isEmpty());

        std::map<KeyedListModel *, Snapshot> before;
        std::map<KeyedListModel *, std::map<int, QSet<int>>> signalled;
        for (KeyedListModel *m : h.page->findChildren<KeyedListModel *>()) {
            before[m] = snapshot(*m);
            connect(m, &QAbstractItemModel::dataChanged, m,
                    [m, &signalled](const QModelIndex &a, const QModelIndex &b, const QList<int> &roles) {
                        for (int r = a.row(); r <= b.row(); ++r)
                            for (int role : roles)
                                signalled[m][r].insert(role - Qt::UserRole - 1);
                    });
        }
        h.page->applyControl(level, 2.0); // level 20
        settle(*h.page);

        int changedRows = 0;
        for (const auto &[m, old] : before) {
            const Snapshot now = snapshot(*m);
            if (now.size() != old.size())
                continue;
            for (size_t r = 0; r < now.size(); ++r) {
                if (now[r].first != old[r].first)
                    continue;
                QSet<int> differ;
                for (int c = 0; c < now[r].second.size(); ++c)
                    if (now[r].second[c] != old[r].second.value(c))
                        differ.insert(c);
                const QSet<int> got = signalled[m][int(r)];
                QVERIFY2(got == differ, qPrintable(QStringLiteral("row %1 of a %2-row model").arg(r).arg(now.size())));
                changedRows += differ.isEmpty() ? 0 : 1;
            }
        }
        QVERIFY(changedRows > 10); // the level reaches every stat and damage row
    }
};

LUMIVANE_TEST(PageRefreshTest)
#include "pagerefresh_test.moc"
