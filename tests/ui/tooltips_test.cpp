#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

namespace {
QObject *tipOf(QObject *owner)
{
    for (QObject *child : owner->findChildren<QObject *>())
        if (child->inherits("QQuickToolTip"))
            return child;
    return nullptr;
}

// The first chip of the page whose tooltip says something.
QQuickItem *chipWithTooltip(QQuickItem *item)
{
    if (item->property("showsCheck").isValid() && !item->property("tooltip").toString().isEmpty())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = chipWithTooltip(child))
            return found;
    return nullptr;
}
} // namespace

// A chip's tooltip and a slider's value are popups made the first time they
// are asked for, not with each control of the page: none before, and then
// they show while the pointer rests on a chip, while the finger rests (a long
// press on a chip, a press on a slider's thumb) and hide once it lifts and
// the pointer leaves.
class TooltipsTest : public QObject {
    Q_OBJECT
private slots:
    void shownWhenAsked_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("hover"); // the pointer only rests on it, no button down
        QTest::newRow("chip, long press") << "" << "tooltip" << false;
        QTest::newRow("chip, hover") << "" << "tooltip" << true;
        QTest::newRow("level slider, press") << "slider:level" << "" << false;
    }
    void shownWhenAsked()
    {
        QFETCH(QString, control);
        QFETCH(QString, property);
        QFETCH(bool, hover);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        QQuickItem *item = nullptr;
        if (control.isEmpty())
            QTRY_VERIFY2((item = chipWithTooltip(h.window()->contentItem())), "no chip with a tooltip on the page");
        else
            QVERIFY((item = need(h, control)));
        scrollPageTo(h, item);
        QVERIFY2(!tipOf(item), "made before it was asked for");
        QQuickItem *target = control.isEmpty() ? item : item->property("handle").value<QQuickItem *>();
        QVERIFY(target);
        const QPoint at = target->mapToScene({target->width() / 2, target->height() / 2}).toPoint();
        if (hover)
            QTest::mouseMove(h.window(), at);
        else
            QTest::mousePress(h.window(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(tipOf(item) && tipOf(item)->property("visible").toBool());
        const QString expected = property.isEmpty() ? item->parent()->property("valueText").toString()
                                                    : item->property(qPrintable(property)).toString();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(tipOf(item)->property("text").toString(), expected);
        // Drawn where the player reads it: its label on show, above the chip
        // or the thumb, inside the window.
        auto *label = tipOf(item)->property("contentItem").value<QQuickItem *>();
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->property("text").toString(), expected);
        const QRectF tipBox = shownRect(tipOf(item)->property("background").value<QQuickItem *>());
        QVERIFY(tipBox.bottom() <= shownRect(target).top());
        QVERIFY(QRectF(QPointF(0, 0), h.window()->size()).contains(tipBox));
        if (!hover)
            QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at);
        QTest::mouseMove(h.window(), QPoint(1, h.window()->height() - 1));
        QTRY_VERIFY(!tipOf(item)->property("visible").toBool());
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(TooltipsTest)
#include "tooltips_test.moc"
