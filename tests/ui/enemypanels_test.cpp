#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

class EnemyPanelsUiTest : public QObject {
    Q_OBJECT
private slots:
    // Choosing the Cryo Slime in the drop-down stores its key, shows its
    // immune Cryo column and takes Ganyu's Cryo burst down to nothing.
    void pickingAnEnemyChangesResistancesAndDamage()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        auto *box = h.find<QQuickItem>(QStringLiteral("dropdown:enemytype"));
        QVERIFY(box);
        QCOMPARE(box->property("count").toInt(), 113);
        QCOMPARE(box->property("currentIndex").toInt(), 0);
        QCOMPARE(box->property("displayText").toString(), h.page->tr(QStringLiteral("Hilichurl")));
        QCOMPARE(textOf(h, QStringLiteral("resistance:cryo:value")), QStringLiteral("10"));
        const QString burst = QStringLiteral("damageBlock:ganyu/burst/0:exp");
        const QString before = textOf(h, burst);

        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 9)); // the tenth enemy
        QTRY_COMPARE(h.page->state().enemytype, 10);
        QTRY_COMPARE(textOf(h, QStringLiteral("resistance:cryo:value")), QStringLiteral("999"));
        QCOMPARE(textOf(h, QStringLiteral("resistance:pyro:value")), QStringLiteral("10"));
        QVERIFY(textOf(h, burst) != before);
        QCOMPARE(box->property("currentIndex").toInt(), 9);
        QCOMPARE(box->property("displayText").toString(), h.page->tr(QStringLiteral("Cryo Slime")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a 360 px phone the eight columns are wider than the panel: the row
    // scales down so the outer ones, Physical and Geo, stay inside it.
    void resistanceRowStaysInsideItsPanelOnAPhone()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 360, 800));
        auto *panel = h.find<QQuickItem>(QStringLiteral("enemyResistancePanel"));
        QVERIFY(panel);
        scrollPageTo(h, panel);
        const QRectF box = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        QVERIFY(box.width() <= 360);
        for (const char *key : {"physical", "pyro", "hydro", "dendro", "electro", "anemo", "cryo", "geo"}) {
            auto *column = h.find<QQuickItem>(QStringLiteral("resistance:") + QLatin1String(key));
            QVERIFY2(column, key);
            QTRY_VERIFY2(box.contains(column->mapRectToScene(QRectF(0, 0, column->width(), column->height()))),
                         key);
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A type only a build record can bring shows no item and is not written back.
    void unknownEnemyShowsNoItem()
    {
        QmlHarness h;
        QVERIFY(h.load());
        h.page->setState([](MyHomePageState &s) { s.enemytype = 500; });
        auto *box = h.find<QQuickItem>(QStringLiteral("dropdown:enemytype"));
        QVERIFY(box);
        QTRY_COMPARE(box->property("currentIndex").toInt(), -1);
        QCOMPARE(box->property("displayText").toString(), QString());
        QCOMPARE(h.page->state().enemytype, 500);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Clicking the DEF track stores the truncated input; the text beside it
    // shows the reduction the damage uses, and the damage follows.
    void movingTheDefSlider()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 800, 1000));
        auto *slider = h.find<QQuickItem>(QStringLiteral("slider:enemydefinput"));
        QVERIFY(slider);
        scrollPageTo(h, slider);
        const QString label = QStringLiteral("slider:enemydefinput:label");
        QTRY_COMPARE(textOf(h, label), h.page->tr(QStringLiteral("EnemyDefenceDebuff")) + u"%: 0%"_qs);
        const QString burst = QStringLiteral("damageBlock:ganyu/burst/0:exp");
        const QString before = textOf(h, burst);

        // Halfway along the track.
        const double x = slider->property("leftPadding").toDouble() + slider->property("availableWidth").toDouble() / 2;
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, slider->mapToScene({x, slider->height() / 2}).toPoint());
        QTRY_VERIFY(h.page->state().enemydefinput > 40 && h.page->state().enemydefinput < 60);
        const int input = h.page->state().enemydefinput;
        QTRY_COMPARE(textOf(h, label), h.page->tr(QStringLiteral("EnemyDefenceDebuff")) + u"%: "_qs +
                                           QString::number(input) + u'%');
        QVERIFY(textOf(h, burst) != before);

        // Ayaka's constellation 4 adds 30 to the text, not to the slider.
        h.page->setState([](MyHomePageState &s) { s.ayakac4On = true; });
        QTRY_COMPARE(textOf(h, label), h.page->tr(QStringLiteral("EnemyDefenceDebuff")) + u"%: "_qs +
                                           QString::number(input + 30) + u'%');
        QCOMPARE(slider->property("value").toDouble(), double(input));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(EnemyPanelsUiTest)
#include "enemypanels_test.moc"
