#include "pagetaps.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The UI tests' pixel checks decide whether a colour, an image or a tap is
// where it should be: a check that matches on one side only (a channel
// darker or lighter than asked) lets a wrong colour through every such test.
class PixelChecksTest : public QObject {
    Q_OBJECT
    static QImage filled(QColor colour)
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

private slots:
    void colourWithinTolerance_data()
    {
        QTest::addColumn<QColor>("wanted");
        QTest::addColumn<bool>("matches");
        // The frame shows (100, 150, 200): each channel off past the
        // tolerance, either way, is another colour.
        QTest::newRow("the same") << QColor(100, 150, 200) << true;
        QTest::newRow("within, each channel") << QColor(105, 145, 205) << true;
        QTest::newRow("red higher") << QColor(120, 150, 200) << false;
        QTest::newRow("red lower") << QColor(80, 150, 200) << false;
        QTest::newRow("green higher") << QColor(100, 170, 200) << false;
        QTest::newRow("green lower") << QColor(100, 130, 200) << false;
        QTest::newRow("blue higher") << QColor(100, 150, 220) << false;
        QTest::newRow("blue lower") << QColor(100, 150, 180) << false;
    }

    void colourWithinTolerance()
    {
        QFETCH(QColor, wanted);
        QFETCH(bool, matches);
        const QImage frame = filled(QColor(100, 150, 200));
        QCOMPARE(showsColour(frame, QRectF(0, 0, 4, 4), wanted), matches);
        QCOMPARE(pixelsApart(frame, QRect(1, 1, 2, 2), filled(wanted).copy(0, 0, 2, 2)), matches ? 0 : 4);
    }

    // A tap counts as on an item only strictly inside it: the right and
    // bottom edges belong to the next pixel.
    void pixelOnRectangle_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("in");
        QTest::newRow("top left corner") << QPoint(10, 20) << true;
        QTest::newRow("last pixel") << QPoint(14, 24) << true;
        QTest::newRow("right edge") << QPoint(15, 22) << false;
        QTest::newRow("bottom edge") << QPoint(12, 25) << false;
    }

    void pixelOnRectangle()
    {
        QFETCH(QPoint, pixel);
        QFETCH(bool, in);
        QCOMPARE(pixelIn(QRectF(10, 20, 5, 5), pixel), in);
    }

    // A dialog's frame between pixels shows specks at its corners: any side
    // off a whole pixel is named, a frame on whole pixels passes.
    void wholePixels_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QString>("said");
        QTest::newRow("on whole pixels") << QRectF(12, -3, 40, 7) << QString();
        QTest::newRow("x between pixels") << QRectF(12.5, 3, 40, 7) << u"12.5,3 40x7"_s;
        QTest::newRow("y between pixels") << QRectF(12, 3.25, 40, 7) << u"12,3.25 40x7"_s;
        QTest::newRow("width off a whole pixel") << QRectF(12, 3, 40.5, 7) << u"12,3 40.5x7"_s;
        QTest::newRow("height off a whole pixel") << QRectF(12, 3, 40, 6.75) << u"12,3 40x6.75"_s;
    }

    void wholePixels()
    {
        QFETCH(QRectF, rect);
        QFETCH(QString, said);
        QCOMPARE(offWholePixels(rect), said);
    }

};

LUMIVANE_TEST(PixelChecksTest)
#include "pagetaps_test.moc"
