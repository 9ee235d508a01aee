#include "eventwaits.h"
#include "testregistry.h"

#include <QTest>
#include <QTimer>

// settle() is what every "nothing followed" check stands on: when it returns
// early, such a check passes while the call it is about still waits in the queue.
class SettleTest : public QObject {
    Q_OBJECT
    class Poster : public QObject {
    public:
        std::function<void()> onEvent;
        bool event(QEvent *e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            onEvent();
            return true;
        }
    };

private slots:
    // Queued work starts a coalescing zero-interval timer, which queues the
    // call that does the job: the call has run once settle() returns.
    void aCallADueTimerQueuesHasRun()
    {
        QObject target;
        bool called = false;
        QTimer coalesce;
        coalesce.setSingleShot(true);
        coalesce.setInterval(0);
        connect(&coalesce, &QTimer::timeout, &target,
                [&] { QMetaObject::invokeMethod(&target, [&] { called = true; }, Qt::QueuedConnection); });
        Poster work;
        work.onEvent = [&] { coalesce.start(); };
        QCoreApplication::postEvent(&work, new QEvent(QEvent::User));

        QVERIFY(settle());
        QVERIFY(called);
    }
};

LUMIVANE_TEST(SettleTest)
#include "eventwaits_test.moc"
