#include "pagetaps.h"
#include "testregistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <memory>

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

    // What covers an item: sixteen UI test files say "nothing is drawn over
    // this" through drawnOver, so one that passes over an item that draws,
    // or names one that draws nothing, lets a hidden control through them
    // all. The item "target" stands at 10,10 100x100 with a child of its own
    // drawn on it (never counted); `other` is put after it in the window.
    void drawnOverItem_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("over");
        QTest::newRow("a filled rectangle") << u"Rectangle { objectName: 'cover'; x: 50; y: 60; width: 100; height: 100; color: 'navy' }"_s
                                            << u"cover 50,60 60x50"_s;
        QTest::newRow("a border alone") << u"Rectangle { objectName: 'frame'; x: 0; y: 0; width: 40; height: 30; color: 'transparent'; border.width: 2 }"_s
                                        << u"frame 10,10 30x20"_s;
        QTest::newRow("a text") << u"Text { objectName: 'label'; x: 20; y: 90; width: 30; height: 40; text: 'Hp' }"_s
                                << u"label 20,90 30x20"_s;
        QTest::newRow("two, in paint order") << u"Rectangle { objectName: 'upper'; z: 2; x: 100; y: 100; width: 20; height: 20; color: 'teal' } "
                                                "Rectangle { objectName: 'lower'; z: 1; x: 0; y: 0; width: 20; height: 20; color: 'olive' }"_s
                                             << u"lower 10,10 10x10; upper 100,100 10x10"_s;
        QTest::newRow("a rectangle without fill or border") << u"Rectangle { x: 0; y: 0; width: 200; height: 200; color: 'transparent' }"_s << QString();
        QTest::newRow("an empty text") << u"Text { x: 0; y: 0; width: 200; height: 200; text: '' }"_s << QString();
        QTest::newRow("an image not loaded") << u"Image { x: 0; y: 0; width: 200; height: 200 }"_s << QString();
        QTest::newRow("an item without contents") << u"Item { x: 0; y: 0; width: 200; height: 200 }"_s << QString();
        QTest::newRow("a filled rectangle beside it") << u"Rectangle { x: 110; y: 0; width: 90; height: 200; color: 'navy' }"_s << QString();
        QTest::newRow("a filled rectangle below it") << u"Rectangle { z: -1; x: 0; y: 0; width: 200; height: 200; color: 'navy' }"_s << QString();
        QTest::newRow("a hidden rectangle") << u"Rectangle { visible: false; x: 0; y: 0; width: 200; height: 200; color: 'navy' }"_s << QString();
        QTest::newRow("a rectangle in a transparent parent") << u"Item { opacity: 0; Rectangle { x: 0; y: 0; width: 200; height: 200; color: 'navy' } }"_s << QString();
        QTest::newRow("a rectangle clipped away") << u"Item { x: 150; y: 0; width: 50; height: 200; clip: true; Rectangle { x: -150; width: 200; height: 200; color: 'navy' } }"_s << QString();
    }

    void drawnOverItem()
    {
        QFETCH(QString, other);
        QFETCH(QString, over);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(u"import QtQuick\nWindow { width: 200; height: 200; visible: true\n"
                          "Rectangle { objectName: 'target'; x: 10; y: 10; width: 100; height: 100; color: 'white'\n"
                          "  Rectangle { x: 10; y: 10; width: 80; height: 80; color: 'maroon' } }\n"_s
                              .append(other)
                              .append(u"\n}"_s)
                              .toUtf8(),
                          QUrl(u"memory:drawnover.qml"_s));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        auto *target = window->contentItem()->findChild<QQuickItem *>(u"target"_s);
        QVERIFY(target);
        QCOMPARE(drawnOver(target), over);
    }
};

LUMIVANE_TEST(PixelChecksTest)
#include "pagetaps_test.moc"
