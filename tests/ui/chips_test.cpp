#include "core/palette.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

namespace {
// Whether every channel of `darker` is `base`'s less a tenth, to within the
// rounding of a drawn pixel.
bool shadedByATenth(const QColor &base, const QColor &darker)
{
    const auto near = [](int base, int shaded) { return qAbs(base * 0.9 - shaded) <= 2; };
    return near(base.red(), darker.red()) && near(base.green(), darker.green()) && near(base.blue(), darker.blue());
}
} // namespace

// What a chip draws, read from the window's pixels: its own colour while
// untouched, and that colour shaded by a tenth of black while the finger is
// down on it, selected or not.
class ChipsTest : public QObject {
    Q_OBJECT
private slots:
    void aPressShadesTheChip_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("colour");
        QTest::newRow("default colours") << "hutao/flagchip:hutaoc2On" << false << "#E0E0E0";
        QTest::newRow("default colours, selected") << "hutao/flagchip:hutaoc2On" << true << "#BDBDBD";
        QTest::newRow("its own background") << "hutao/flagchip:lowhpOn" << false << swatchColor(Swatch::Amber, 200);
        QTest::newRow("its own colour, selected") << "hutao/flagchip:paramitapapilioOn" << true
                                                  << swatchColor(Swatch::Red);
    }
    void aPressShadesTheChip()
    {
        QFETCH(QString, chip);
        QFETCH(bool, selected);
        QFETCH(QString, colour);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        h.page->selectcharacter(QStringLiteral("hutao"));
        QVERIFY(need<QObject>(h, chip));
        if (selected)
            h.page->applyControl(chip, true);
        NEED(item, h, chip);
        QTRY_COMPARE(item->property("selected").toBool(), selected);
        scrollPageTo(h, item);
        QTRY_VERIFY(item->isVisible());
        // In the padding right of the label, clear of its text and of the corners.
        const QPointF spot(item->width() - 6, item->height() / 2);
        QTRY_COMPARE(drawnAt(h, item, spot).name(QColor::HexRgb).toUpper(), colour);

        const QPoint centre = item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY2(shadedByATenth(QColor(colour), drawnAt(h, item, spot)),
                     qPrintable(drawnAt(h, item, spot).name()));
        // Lifted off the chip (no tap), it is its own colour again.
        QTest::mouseMove(h.window(), QPoint(1, h.window()->height() - 1));
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, QPoint(1, h.window()->height() - 1));
        QTRY_COMPARE(drawnAt(h, item, spot).name(QColor::HexRgb).toUpper(), colour);
        QCOMPARE(item->property("selected").toBool(), selected);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(ChipsTest)
#include "chips_test.moc"
