#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <cmath>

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
        NEED(box, h, QStringLiteral("dropdown:enemytype"));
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

    // On a phone (and in a desktop's narrow cell) the eight columns are
    // wider than the panel: the row is made smaller so the outer ones,
    // Physical and Geo, stay inside it, and its seven even gaps take up what
    // the columns leave of the width. Where the row fits, the gaps keep their
    // 15 px and the row stands centred.
    void resistanceRowFitsItsPanel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("360") << 360 << true;
        QTest::newRow("412") << 412 << true;
        QTest::newRow("800") << 800 << false;
        QTest::newRow("1920, a narrow cell") << 1920 << true;
    }
    void resistanceRowFitsItsPanel()
    {
        QFETCH(int, width);
        QFETCH(bool, fitted);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, width > 1000 ? 1080 : 800));
        NEED(panel, h, QStringLiteral("enemyResistancePanel"));
        scrollPageTo(h, panel);
        const QRectF box = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        QVERIFY(box.width() <= width);
        QList<QQuickItem *> columns;
        for (const char *key : {"physical", "pyro", "hydro", "dendro", "electro", "anemo", "cryo", "geo"}) {
            NEED(column, h, QStringLiteral("resistance:") + QLatin1String(key));
            QTRY_VERIFY2(box.contains(column->mapRectToScene(QRectF(0, 0, column->width(), column->height()))),
                         key);
            columns.append(column);
        }
        const auto rect = [](QQuickItem *i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        const QRectF row = rect(columns.first()->parentItem()->parentItem());
        const double firstGap = rect(columns[1]).left() - rect(columns[0]).right();
        for (qsizetype i = 1; i < columns.size(); ++i) {
            const double gap = rect(columns[i]).left() - rect(columns[i - 1]).right();
            QVERIFY2(std::abs(gap - (fitted ? firstGap : 15.0)) < 0.01,
                     qPrintable(QStringLiteral("gap %1 of %2 px, first %3").arg(i).arg(gap).arg(firstGap)));
        }
        const double left = rect(columns.first()).left() - row.left();
        const double right = row.right() - rect(columns.last()).right();
        // Within the pixel the row's place is rounded to.
        QVERIFY2(fitted ? std::abs(left) <= 1 && std::abs(right) <= 1 : std::abs(left - right) <= 1 && left > 15,
                 qPrintable(QStringLiteral("%1 px left, %2 px right").arg(left).arg(right)));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A type only a build record can bring shows no item and is not written back.
    void unknownEnemyShowsNoItem()
    {
        QmlHarness h;
        QVERIFY(h.load());
        h.page->setState([](MyHomePageState &s) { s.enemytype = 500; });
        NEED(box, h, QStringLiteral("dropdown:enemytype"));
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
        NEED(slider, h, QStringLiteral("slider:enemydefinput"));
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
