#include "lookups.h"
#include "testregistry.h"

#include <QTest>
#include <QTimer>

// The UI tests' look-ups (lookups.h): an item made late, as a Loader's or a
// lazy panel's is on a busy machine, is waited for; one that is not as asked
// fails the test and ends it there, before the caller uses it.
class LookupsTest : public QObject {
    Q_OBJECT
    bool m_wentOn = false;

    // As a test function uses it; what follows the look-up would use the item.
    void useTimerNamed(QObject *root, const QString &name)
    {
        NEED_AS(QTimer, timer, root, name);
        (void)timer;
        m_wentOn = true;
    }

private slots:
    void waitsForAnItemMadeLater()
    {
        QObject root;
        QTimer::singleShot(300, &root, [&root] { (new QObject(&root))->setObjectName(QStringLiteral("late")); });
        QObject *found = need<QObject>(&root, QStringLiteral("late"));
        QVERIFY(found);
        QCOMPARE(found->parent(), &root);
    }

    void anItemNotAsAskedEndsTheTestThere()
    {
        QObject root;
        (new QObject(&root))->setObjectName(QStringLiteral("plain"));
        QEXPECT_FAIL("", "'plain' is no QTimer: the look-up fails the test", Continue);
        useTimerNamed(&root, QStringLiteral("plain"));
        QVERIFY(!m_wentOn);
    }
};

LUMIVANE_TEST(LookupsTest)
#include "lookups_test.moc"
