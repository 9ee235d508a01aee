#include "pagetaps.h"
#include "testregistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// pagetaps.h's checks that need a window, which only this folder's tests
// have (the rest are in core/pagetaps_test.cpp).
class DrawnOverTest : public QObject {
    Q_OBJECT
private slots:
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
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        auto *target = itemIn(window->contentItem(), u"target"_s);
        QVERIFY(target);
        QCOMPARE(drawnOver(target), over);
    }
};

LUMIVANE_TEST(DrawnOverTest)
#include "pagetaps_test.moc"
