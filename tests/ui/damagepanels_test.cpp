#include "core/format/format.h"
#include "eventwaits.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QQuickItem>
#include <QTest>
#include <algorithm>

class DamagePanelsUiTest : public QObject {
    Q_OBJECT
private slots:
    // A tapped group tile opens onto its rows and stays open, with the same
    // delegates, while a slider move rebuilds the page; a second tap closes it.
    void openTileStaysOpenAcrossRebuilds()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        const QString tileName = QStringLiteral("damageTile:ganyu/burst/0");
        const QString childName = QStringLiteral("damageBlock:ganyu/burst/0.0");
        NEED(tile, h, tileName);
        QCOMPARE(tile->property("expanded").toBool(), false);
        QVERIFY(!h.find(childName));

        NEED(header, h, tileName + QStringLiteral(":header"));
        QTRY_VERIFY(header->isVisible() && header->height() > 0);
        clickCentre(h, header);
        QTRY_COMPARE(tile->property("expanded").toBool(), true);
        NEED(child, h, childName);
        QVERIFY(child->isVisible());
        const QString before = textOf(h, childName + QStringLiteral(":exp"));
        const QString titleBefore = textOf(h, QStringLiteral("damageBlock:ganyu/burst/0:exp"));

        const int rebuilds = h.page->rebuildCount();
        h.page->applyControl(QStringLiteral("slider:eburstlv"), 14); // burst talent level 15
        QTRY_VERIFY(h.page->rebuildCount() > rebuilds);
        QTRY_VERIFY(textOf(h, QStringLiteral("damageBlock:ganyu/burst/0:exp")) != titleBefore);
        QCOMPARE(h.find<QQuickItem>(tileName), tile);
        QCOMPARE(tile->property("expanded").toBool(), true);
        QCOMPARE(h.find<QQuickItem>(childName), child);
        QVERIFY(textOf(h, childName + QStringLiteral(":exp")) != before);

        clickCentre(h, header);
        QTRY_COMPARE(tile->property("expanded").toBool(), false);
        QTRY_VERIFY(!h.find(childName));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Itto's tile has a title of two rows: both stand, one under the other,
    // while the tile is closed, and follow a rebuild.
    void twoRowTitleStaysInSight()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        h.page->selectcharacter(QStringLiteral("itto"));
        const QString tileName = QStringLiteral("damageTile:itto/normal/0");
        const QString upper = QStringLiteral("damageBlock:itto/normal/0");
        const QString lower = QStringLiteral("damageBlock:itto/normal/0/title1");
        QVERIFY(need<QObject>(h, lower));
        NEED(tile, h, tileName);
        QCOMPARE(tile->property("expanded").toBool(), false);
        NEED(top, h, upper);
        NEED(bottom, h, lower);
        QTRY_VERIFY(top->height() > 0 && bottom->height() > 0);
        QVERIFY(top->isVisible() && bottom->isVisible());
        const QPointF topAt = top->mapToScene({0, 0});
        const QPointF bottomAt = bottom->mapToScene({0, 0});
        QCOMPARE(bottomAt.x(), topAt.x());
        QCOMPARE(bottomAt.y(), topAt.y() + top->height() + 10);
        QCOMPARE(textOf(h, upper + QStringLiteral(":exp")),
                 formatOneDecimal(h.page->state().aratakikesagiricomboslashdmg.exp));
        QCOMPARE(textOf(h, lower + QStringLiteral(":exp")),
                 formatOneDecimal(h.page->state().aratakikesagirifinalslashdmg.exp));

        const QString before = textOf(h, lower + QStringLiteral(":nc"));
        h.page->applyControl(QStringLiteral("itto/flagchip:bloodlineofthecrimsononiOn"), true);
        QTRY_VERIFY(textOf(h, lower + QStringLiteral(":nc")) != before);
        QCOMPARE(textOf(h, lower + QStringLiteral(":nc")),
                 formatOneDecimal(h.page->state().aratakikesagirifinalslashdmg.nc));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a phone-wide page a long label wraps and the three values stay in
    // sight: nothing of them reaches past the block's right edge.
    void narrowBlocksKeepTheirTextsInSight()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.page->selectcharacter(QStringLiteral("yoimiya"));
        const QString name = QStringLiteral("damageBlock:yoimiya/skill/0");
        NEED(block, h, name);
        QTRY_VERIFY(block->width() > 0 && block->width() < 412);
        NEED(label, h, name + QStringLiteral(":label"));
        QVERIFY(label->height() > 30); // two lines
        for (const char *part : {":label", ":nc", ":exp", ":c"}) {
            NEED(item, h, name + QLatin1String(part));
            const QRectF box = item->mapRectToItem(block, QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(box.right() <= block->width() + 0.5, part);
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Panels per character, texts from the translation table, and reaction
    // bars that ignore the damage-bar scale.
    void panelsAndReactions()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QCOMPARE(textOf(h, QStringLiteral("damagePanel:reactions:title")),
                 h.page->tr(QStringLiteral("Elemental Reactions Panel")));
        NEED(burst, h, QStringLiteral("damagePanel:burst"));
        QVERIFY(burst->isVisible());

        h.page->setState([](MyHomePageState &s) { s.damagebarscale = 1; });
        h.page->selectcharacter(QStringLiteral("xiao"));
        QTRY_VERIFY(!burst->isVisible());
        NEED(bar, h, QStringLiteral("reactionBar:superconduct:dmg"));
        QCOMPARE(bar->property("length").toDouble(), h.page->state().superconductDMG / 50);
        QVERIFY(need<QObject>(h, QStringLiteral("reactionBar:swirl:electro")));
        QVERIFY(!h.find(QStringLiteral("damageTile:ganyu/burst/0")));

        h.page->selectcharacter(QStringLiteral("hutao"));
        QTRY_VERIFY(burst->isVisible());
        QVERIFY(need<QObject>(h, QStringLiteral("damageTile:hutao/burst/0")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a phone a row wider than its panel scrolls sideways under a mouse
    // drag that starts on its label: the drag neither selects the label's text
    // nor opens a tile (a double click selects: see the credit line's test).
    void dragOnALabelScrollsTheRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tile");
        QTest::newRow("row") << QStringLiteral("damageBlock:ganyu/normal/1") << QString();
        QTest::newRow("tile title") << QStringLiteral("damageBlock:ganyu/burst/0") << QStringLiteral("damageTile:ganyu/burst/0");
    }
    void dragOnALabelScrollsTheRow()
    {
        QFETCH(QString, name);
        QFETCH(QString, tile);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.page->setState([](MyHomePageState &s) { s.damagebarscale = 200; }); // bars past the panel's edge
        NEED(block, h, name);
        QTRY_VERIFY(block->property("contentWidth").toReal() > block->width() + 200);
        // The overflowing row has its scroll bar (made when it first overflowed).
        const auto bars = block->findChildren<QQuickItem *>();
        QVERIFY(std::any_of(bars.begin(), bars.end(),
                            [](QQuickItem *i) { return i->inherits("QQuickScrollBar") && i->isVisible(); }));
        NEED(label, h, name + QStringLiteral(":label"));
        NEED(body, h, QStringLiteral("pageBody"));
        const qreal top = label->mapToItem(body->property("contentItem").value<QQuickItem *>(), {0, 0}).y();
        body->setProperty("contentY", top - 200);
        QTRY_VERIFY(label->mapToScene({0, 0}).y() > 100);

        QPoint at = label->mapToScene({label->width() / 2, label->height() / 2}).toPoint();
        at.setX(qMin(at.x(), 300));
        QTest::mousePress(h.window(), Qt::LeftButton, {}, at);
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(h.window(), at - QPoint(step * 20, 0), 16);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at - QPoint(240, 0), 16);
        QTRY_VERIFY2(block->property("contentX").toReal() > 50,
                     qPrintable(QString::number(block->property("contentX").toReal())));
        QVERIFY(label->property("selectedText").toString().isEmpty());
        QVERIFY(settle()); // what a tap would have set off has run
        if (!tile.isEmpty()) {
            NEED_AS(QObject, tileItem, h, tile);
            QCOMPARE(tileItem->property("expanded").toBool(), false);
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // However far it is dragged, the row stops at its own end; a drag that
    // goes up the screen scrolls the page, not the row.
    void dragStopsAtTheRowsEndAndLeavesVerticalDragsToThePage()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.page->setState([](MyHomePageState &s) { s.damagebarscale = 200; });
        const QString name = QStringLiteral("damageBlock:ganyu/normal/1");
        NEED(block, h, name);
        QTRY_VERIFY(block->property("contentWidth").toReal() > block->width() + 200);
        // The bars grow to their new lengths, and the row's end with them.
        const auto grown = [&] {
            const auto bars = block->findChildren<QQuickItem *>();
            return std::all_of(bars.begin(), bars.end(), [](QQuickItem *bar) {
                const QVariant length = bar->property("length");
                return !length.isValid() || qFuzzyCompare(bar->width() + 1, length.toReal() + 1);
            });
        };
        QTRY_VERIFY(grown());
        NEED(label, h, name + QStringLiteral(":label"));
        NEED(body, h, QStringLiteral("pageBody"));
        const qreal top = label->mapToItem(body->property("contentItem").value<QQuickItem *>(), {0, 0}).y();
        body->setProperty("contentY", top - 300);
        QTRY_VERIFY(label->mapToScene({0, 0}).y() > 200);
        // On the label's line near the block's right edge, wherever the row is scrolled to.
        const auto labelCentre = [&] {
            return QPoint(int(block->mapToScene({block->width() - 60, 0}).x()),
                          int(label->mapToScene({0, label->height() / 2}).y()));
        };
        const auto drag = [&](QPoint step) {
            const QPoint at = labelCentre();
            // Apart by more than a double click, which would select the label's text.
            QTest::mousePress(h.window(), Qt::LeftButton, {}, at, QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
            for (int n = 1; n <= 12; ++n)
                QTest::mouseMove(h.window(), at + n * step, 16);
            QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at + 12 * step, 16);
        };

        const auto end = [&] { return block->property("contentWidth").toReal() - block->width(); };
        for (int n = 0; n < 40 && block->property("contentX").toReal() < end(); ++n)
            drag({-20, 0});
        QCOMPARE(block->property("contentX").toReal(), end());
        drag({-20, 0}); // past the end: it stays there
        QVERIFY(settle());
        QCOMPARE(block->property("contentX").toReal(), end());

        const qreal pageY = body->property("contentY").toReal();
        drag({0, -12});
        QTRY_VERIFY2(body->property("contentY").toReal() > pageY + 50,
                     qPrintable(QString::number(body->property("contentY").toReal() - pageY)));
        QVERIFY(settle());
        QCOMPARE(block->property("contentX").toReal(), end());
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(DamagePanelsUiTest)
#include "damagepanels_test.moc"
