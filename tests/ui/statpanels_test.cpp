#include "appshell.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include "main_screen/panels/statpanels.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {
// The shown item of that name under `item` (delegates have no QObject
// parent: the drawn tree is walked).
QQuickItem *shown(QQuickItem *item, const QString &name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = shown(child, name))
            return found;
    return nullptr;
}

// Where, along the row y of the frame from x, the run of pixels of `colour`
// ends (its first x past the run); x itself when it does not start there.
int runEnd(const QImage &frame, int x, int y, const QColor &colour)
{
    while (x < frame.width() && frame.pixelColor(x, y) == colour)
        ++x;
    return x;
}

// The same down the column x from y.
int runDown(const QImage &frame, int x, int y, const QColor &colour)
{
    while (y < frame.height() && frame.pixelColor(x, y) == colour)
        ++y;
    return y;
}
} // namespace

class StatPanelsUiTest : public QObject {
    Q_OBJECT
private slots:
    // A new length runs through the same bar object, from the old width to the
    // new one; a bar that first appears starts at its length.
    void barAnimatesToNewWidth()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        NEED(bar, h, QStringLiteral("statbar:atk:level"));
        const double before = bar->width();
        QVERIFY(before > 0);
        QCOMPARE(before, bar->property("length").toDouble());

        h.page->setState([](MyHomePageState &s) {
            s.statbarscale = 20;
            s.manualatkOn = true;
            s.manualatk = 70;
        });
        QTRY_COMPARE(bar->property("length").toDouble(), 2 * before);
        QCOMPARE(h.find<QQuickItem>(QStringLiteral("statbar:atk:level")), bar);

        NEED(added, h, QStringLiteral("statbar:atk:manualflat"));
        QCOMPARE(added->width(), 20.0);

        QTRY_VERIFY(bar->width() > before && bar->width() < 2 * before);
        QTRY_COMPARE(bar->width(), 2 * before);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void panelsShowTheirSections()
    {
        QmlHarness h;
        QVERIFY(h.load());
        h.page->selectcharacter(QStringLiteral("kokomi"));
        NEED(gradient, h, QStringLiteral("statbar:cr:kokomi"));
        QCOMPARE(gradient->property("kind").toString(), QStringLiteral("gradient"));
        QCOMPARE(gradient->width(), 200.0);
        // Its gradient is drawn by a shape made for it, the bar's size.
        QTRY_VERIFY([&] {
            for (QQuickItem *i : gradient->findChildren<QQuickItem *>())
                if (i->inherits("QQuickShape") && i->width() == 200.0 && i->height() == gradient->height())
                    return true;
            return false;
        }());
        QVERIFY(need<QObject>(h, QStringLiteral("legend:cr:kokomi")));
        QVERIFY(need<QObject>(h, QStringLiteral("sumline:healing")));
        NEED_AS(QObject, basicPanelTitle, h, QStringLiteral("basicPanel:title"));
        QCOMPARE(basicPanelTitle->property("text").toString(),
                 h.page->tr(QStringLiteral("Basic Panel")));
        NEED_AS(QObject, sumlineAtk, h, QStringLiteral("sumline:atk"));
        QCOMPARE(sumlineAtk->property("readOnly").toBool(), true);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Hu Tao's low-HP chip brings the Pyro section of the damage bonus panel
    // from nothing to its header, its "Sanguine Rouge" entry and its bar.
    void optionMakesDamageBonusSectionAppear()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 800, 1000));
        h.page->selectcharacter(QStringLiteral("hutao"));
        const QString chipId = QStringLiteral("hutao/flagchip:lowhpOn");
        QVERIFY(need<QObject>(h, chipId));
        NEED(sumLine, h, QStringLiteral("sumline:pyro"));
        QCOMPARE(h.page->state().bonusPyroDMGpercent, 0.0);
        QVERIFY(!sumLine->isVisible());
        QVERIFY(!h.find(QStringLiteral("legend:pyro:Sanguine Rouge")));
        // A section without parts builds no scrolling area, not even a hidden one.
        QVERIFY(!h.find(QStringLiteral("scroller:pyro")));

        h.page->applyControl(chipId, true);
        QTRY_VERIFY(sumLine->isVisible());
        QCOMPARE(sumLine->property("text").toString(), h.page->tr(QStringLiteral("Pyro Damage")) + u":33.0%"_qs);
        QVERIFY(need<QObject>(h, QStringLiteral("legend:pyro:Sanguine Rouge")));
        NEED(bar, h, QStringLiteral("statbar:pyro:Sanguine Rouge"));
        QCOMPARE(bar->property("length").toDouble(), 66.0);
        QVERIFY(need<QObject>(h, QStringLiteral("scroller:pyro")));
        NEED_AS(QObject, damageplusPanelTitle, h, QStringLiteral("damageplusPanel:title"));
        QCOMPARE(damageplusPanelTitle->property("text").toString(),
                 h.page->tr(QStringLiteral("Damageplus Panel")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A character's gradient bar as drawn: white up to a diagonal edge,
    // then its colour to the end, and nothing else of its own. Placed between
    // pixels (as every edge is at a phone's scale), its half-covered rim mixes
    // the white and the colour with what lies behind; no fill under the
    // gradient tints the white or draws past the bar's length.
    void aGradientBarIsWhiteUpToADiagonalEdge()
    {
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(showPage(h));
        QQmlComponent component(h.engine.get());
        component.setData("import QtQuick\nimport Lumivane\n"
                          "Rectangle {\n  color: '#9E9E9E'; width: 200; height: 50; z: 1000\n"
                          "  StatBar { x: 10; y: 10.5; length: 150.5\n"
                          "            kind: 'gradient'; colour: '#64B5F6' }\n}\n",
                          QUrl());
        std::unique_ptr<QQuickItem> scene(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(scene, qPrintable(component.errorString()));
        scene->setParentItem(h.window()->contentItem());
        const QImage frame = h.window()->grabWindow();
        const auto at = [&](int x, int y) { return frame.pixelColor(x, y); };
        const QColor white(Qt::white), colour(QStringLiteral("#64B5F6")), ground(QStringLiteral("#9E9E9E"));
        // Rows 11..29 and columns 10..159 are wholly the bar's.
        const auto edge = [&](int y) {
            int x = 10;
            while (x < 160 && at(x, y) == white)
                ++x;
            return x;
        };
        // White, a few pixels blending from white to the colour (each
        // nearer the colour than the one before), then the colour to the end.
        for (const int y : {11, 20, 29}) {
            const int from = edge(y);
            // The edge runs through the middle of the points (0.75, 0.75) and
            // (0.8, 0.9) of the box, square to the line between them.
            const double w = 150.5, hgt = 20, dx = 0.05 * w, dy = 0.15 * hgt;
            const double local = y + 0.5 - 10.5, edgeAt = 10 + 0.775 * w - (local - 0.825 * hgt) * dy / dx;
            QVERIFY2(std::abs(from - edgeAt) <= 1.5,
                     qPrintable(QStringLiteral("row %1: white up to %2, the edge at %3").arg(y).arg(from).arg(edgeAt)));
            int x = from;
            for (int red = 255; x < from + 6 && at(x, y) != colour; red = at(x++, y).red())
                QVERIFY2(at(x, y).red() < red && at(x, y).red() > colour.red() && at(x, y).blue() >= colour.blue(),
                         qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(at(x, y).name())));
            for (; x < 160; ++x)
                QVERIFY2(at(x, y) == colour, qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(at(x, y).name())));
        }
        // The edge leans: the colour starts further right at the top.
        QVERIFY2(edge(11) >= edge(29) + 4, qPrintable(QStringLiteral("%1 / %2").arg(edge(11)).arg(edge(29))));

        // The white part, rim rows included, holds no trace of the colour.
        for (int y = 9; y <= 31; ++y)
            for (int x = 9; x <= 100; ++x) {
                const QColor c = at(x, y);
                QVERIFY2(qAbs(c.red() - c.blue()) <= 2 && qAbs(c.green() - c.blue()) <= 2,
                         qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(c.name())));
            }
        // Its last column is half covered; beyond it, only the ground.
        QVERIFY2(at(160, 20) != colour && at(160, 20) != ground, qPrintable(at(160, 20).name()));
        QCOMPARE(at(161, 20), ground);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A bar drawn anew in its new colour or form: the colour a row of the
    // page hands its bar changes while the bar stays (a new character, a new
    // theme), and a gradient bar paints its coloured end in it as a plain bar
    // does, also when it turns into one.
    void aBarFollowsItsColour_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("newKind");
        QTest::newRow("gradient") << "gradient" << "gradient";
        QTest::newRow("solid") << "solid" << "solid";
        QTest::newRow("solid turned gradient") << "solid" << "gradient";
        QTest::newRow("gradient turned solid") << "gradient" << "solid";
    }
    void aBarFollowsItsColour()
    {
        QFETCH(QString, kind);
        QFETCH(QString, newKind);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(showPage(h));
        QQmlComponent component(h.engine.get());
        component.setData("import QtQuick\nimport Lumivane\n"
                          "Rectangle {\n  color: '#9E9E9E'; width: 200; height: 40; z: 1000\n"
                          "  StatBar { objectName: 'bar'; x: 10; y: 10; length: 150; colour: '#64B5F6' }\n}\n",
                          QUrl());
        std::unique_ptr<QQuickItem> scene(qobject_cast<QQuickItem *>(component.createWithInitialProperties({})));
        QVERIFY2(scene, qPrintable(component.errorString()));
        auto *bar = scene->findChild<QQuickItem *>(QStringLiteral("bar"));
        QVERIFY(bar);
        bar->setProperty("kind", kind);
        scene->setParentItem(h.window()->contentItem());
        // Its first pixels (a gradient's white) and its last, past the edge.
        const QPoint start(10 + 5, 20), end(10 + 145, 20);
        const QColor white(Qt::white), colour(QStringLiteral("#64B5F6")), next(QStringLiteral("#E53935"));
        QCOMPARE(drawnOver(bar), QString());
        QImage frame = h.window()->grabWindow();
        QCOMPARE(frame.pixelColor(start), kind == u"gradient" ? white : colour);
        QCOMPARE(frame.pixelColor(end), colour);

        bar->setProperty("colour", next);
        bar->setProperty("kind", newKind);
        QCOMPARE(drawnOver(bar), QString());
        // A shape no longer needed goes at the next turn of the event loop.
        QTRY_COMPARE(h.window()->grabWindow().pixelColor(start), newKind == u"gradient" ? white : next);
        QCOMPARE(h.window()->grabWindow().pixelColor(end), next);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A stat section and a damage block as the window shows them, placed on
    // whole pixels with lengths apart from each other: each bar a run of its
    // own colour as long as its length and 20 high, a row's segments end to
    // end from the row's start and a second row below the first; each legend
    // square 10 by 10 in its colour; the block's three bars from one corner,
    // the non-crit over the expectation over the crit, so each shows its own
    // colour up to its own length; every value in its colour.
    void sectionAndBlockAsDrawn()
    {
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(showPage(h));
        const QString red = QStringLiteral("#E53935"), blue = QStringLiteral("#1E88E5"), green = QStringLiteral("#43A047");
        StatSection section{QStringLiteral("atk"), QStringLiteral("ATK:1000"),
                            {{QStringLiteral("base"), {red, QStringLiteral("Base"), QStringLiteral("560.0")}},
                             {QStringLiteral("weapon"), {blue, QStringLiteral("Weapon"), QStringLiteral("315.0")}}},
                            {{{QStringLiteral("base"), BarKind::Solid, {red, 80}}, {QStringLiteral("weapon"), BarKind::Solid, {blue, 45}}},
                             {{QStringLiteral("bonus"), BarKind::Solid, {green, 30}}}}};
        KeyedListModel model(statSectionRoles());
        prepareStatSectionModel(model);
        model.setRows(statSectionRows({section}));
        QQmlComponent component(h.engine.get());
        component.setData("import QtQuick\nimport Lumivane\n"
                          "Rectangle {\n  color: 'white'; width: 400; height: 300; z: 1000\n  property var sections\n"
                          "  Column {\n    x: 10; y: 10; width: 380; spacing: 10\n"
                          "    Repeater {\n      model: sections\n      delegate: StatSection {\n        width: 380\n"
                          "        sectionKey: model.key; sumLine: model.sumLine\n"
                          "        legend: model.legend; barRows: model.barRows\n      }\n    }\n"
                          "    DamageBlock {\n      objectName: 'block'\n      label: 'Charged ATK'; labelColour: '#6D4C41'\n"
                          "      nonCritCaption: 'Non-Crit:'; expectationCaption: 'Expectation:'; critCaption: 'Crit:'\n"
                          "      ncText: '3000.0'; ncColour: '#FB8C00'; ncLength: 60\n"
                          "      expText: '4500.0'; expColour: '#8E24AA'; expLength: 90\n"
                          "      cText: '7000.0'; cColour: '#00897B'; cLength: 140\n    }\n  }\n}\n",
                          QUrl());
        std::unique_ptr<QQuickItem> scene(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("sections"), QVariant::fromValue(&model)}})));
        QVERIFY2(scene, qPrintable(component.errorString()));
        scene->setParentItem(h.window()->contentItem());
        QQuickItem *first = shown(scene.get(), QStringLiteral("statbar:atk:base"));
        QQuickItem *ncText = shown(scene.get(), QStringLiteral("block:nc"));
        QVERIFY(first && ncText);
        QVERIFY(waitForFrame(h)); // the scene laid out and drawn
        const QImage frame = h.window()->grabWindow();

        // The first bar row starts at the section's left edge, under the legend.
        const QPoint row = first->mapToScene(QPointF(0, 0)).toPoint();
        QCOMPARE(row.x(), 10);
        QQuickItem *weaponEntry = shown(scene.get(), QStringLiteral("legend:atk:weapon"));
        QQuickItem *baseEntry = shown(scene.get(), QStringLiteral("legend:atk:base"));
        QVERIFY(weaponEntry && baseEntry);
        const QRectF legendRow = shownRect(weaponEntry);
        QVERIFY(row.y() >= legendRow.bottom() - 0.5);
        struct Run {
            const char *what;
            QPoint from;
            QString colour;
            int length;
        };
        const Run runs[] = {{"base segment", row, red, 80},
                            {"weapon segment", row + QPoint(80, 0), blue, 45},
                            {"second row", row + QPoint(0, 20), green, 30}};
        for (const Run &r : runs) {
            const QColor c(r.colour);
            const int y = r.from.y() + 10, x = r.from.x() + r.length / 2;
            QVERIFY2(runEnd(frame, r.from.x(), y, c) == r.from.x() + r.length,
                     qPrintable(QStringLiteral("%1: %2 long").arg(QLatin1String(r.what)).arg(runEnd(frame, r.from.x(), y, c) - r.from.x())));
            QVERIFY2(frame.pixelColor(x, r.from.y() - 1) != c && runDown(frame, x, r.from.y(), c) == r.from.y() + 20,
                     qPrintable(QStringLiteral("%1: %2 high").arg(QLatin1String(r.what)).arg(runDown(frame, x, r.from.y(), c) - r.from.y())));
        }
        QCOMPARE(frame.pixelColor(row + QPoint(125, 10)), QColor(Qt::white)); // the row ends with its last segment
        // Legend entries stand apart, each square clear of the texts before it.
        QVERIFY(shownRect(weaponEntry).left() - shownRect(baseEntry).right() >= 4);
        for (const auto &[key, colour] : {std::pair(QStringLiteral("base"), red), std::pair(QStringLiteral("weapon"), blue)}) {
            QQuickItem *square = shown(scene.get(), QStringLiteral("legend:atk:") + key + QStringLiteral(":square"));
            QVERIFY(square);
            const QPoint at = square->mapToScene(QPointF(0, 0)).toPoint();
            QCOMPARE(runEnd(frame, at.x(), at.y() + 5, QColor(colour)) - at.x(), 10);
            QCOMPARE(runDown(frame, at.x() + 5, at.y(), QColor(colour)) - at.y(), 10);
            QVERIFY(frame.pixelColor(at.x() - 1, at.y() + 5) != QColor(colour));
        }

        // The block's bars: from one corner, each colour to its own length.
        QQuickItem *ncBar = shown(scene.get(), QStringLiteral("block:ncbar"));
        QVERIFY(ncBar);
        const QPoint corner = ncBar->mapToScene(QPointF(0, 0)).toPoint();
        QCOMPARE(corner.x(), 10);
        QVERIFY(corner.y() >= shownRect(ncText).bottom() - 0.5);
        const Run stacked[] = {{"non-crit", corner, QStringLiteral("#FB8C00"), 60},
                               {"expectation", corner + QPoint(60, 0), QStringLiteral("#8E24AA"), 30},
                               {"crit", corner + QPoint(90, 0), QStringLiteral("#00897B"), 50}};
        for (const Run &r : stacked) {
            const QColor c(r.colour);
            const int end = runEnd(frame, r.from.x(), r.from.y() + 10, c);
            QVERIFY2(end == r.from.x() + r.length, qPrintable(QStringLiteral("%1 shows %2").arg(QLatin1String(r.what)).arg(end - r.from.x())));
            const int x = r.from.x() + r.length / 2;
            QVERIFY2(runDown(frame, x, r.from.y(), c) == r.from.y() + 20, r.what);
        }
        QCOMPARE(frame.pixelColor(corner + QPoint(140, 10)), QColor(Qt::white));
        // The texts: the label and each value in its own colour, after its caption.
        const std::pair<const char *, const char *> inks[] = {
            {"block:label", "#6D4C41"}, {"block:nc", "#FB8C00"}, {"block:exp", "#8E24AA"}, {"block:c", "#00897B"}};
        QQuickItem *before = nullptr;
        for (const auto &[name, colour] : inks) {
            QQuickItem *text = shown(scene.get(), QString::fromLatin1(name));
            QVERIFY2(text, name);
            const QRectF ink = text->mapRectToScene(QRectF(0, 0, text->property("contentWidth").toReal(),
                                                            text->property("contentHeight").toReal()));
            bool found = false;
            for (int y = int(ink.top()); y < int(ink.bottom()) && !found; ++y)
                for (int x = int(ink.left()); x < int(ink.right()) && !found; ++x)
                    found = frame.pixelColor(x, y) == QColor(QString::fromLatin1(colour));
            QVERIFY2(found, name);
            QCOMPARE(text->property("font").value<QFont>().pixelSize(), 15);
            if (before && before != shown(scene.get(), QStringLiteral("block:label")))
                QVERIFY2(ink.left() > shownRect(before).right() - 0.5 || ink.top() >= shownRect(before).bottom() - 0.5, name);
            before = text;
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A row longer than its narrow panel, a stat section's bars or a damage
    // block's crit bar alone: nothing of it is drawn past the panel's edge, a
    // section's scroll bar stands below its bars, and a sideways mouse drag
    // on the row brings the end of its longest bar into the panel.
    void aLongRowIsCutAtTheEdgeAndScrolls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("stat section") << "section";
        QTest::newRow("damage block") << "block";
    }
    void aLongRowIsCutAtTheEdgeAndScrolls()
    {
        QFETCH(QString, kind);
        const bool section = kind == QLatin1String("section");
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(showPage(h));
        const QString red = QStringLiteral("#E53935"), blue = QStringLiteral("#1E88E5"), teal = QStringLiteral("#00897B");
        StatSection rows{QStringLiteral("hp"), QStringLiteral("HP"), {}, {{{QStringLiteral("base"), BarKind::Solid, {red, 150}},
                                                                          {QStringLiteral("cup"), BarKind::Solid, {teal, 350}}}}};
        KeyedListModel model(statSectionRoles());
        prepareStatSectionModel(model);
        model.setRows(statSectionRows({rows}));
        QQmlComponent component(h.engine.get());
        const QByteArray row = section
            ? "    Repeater {\n      model: sections\n      delegate: StatSection {\n        width: 200\n"
              "        sectionKey: model.key; sumLine: model.sumLine\n"
              "        legend: model.legend; barRows: model.barRows\n      }\n    }\n"
            : "    DamageBlock {\n      objectName: 'block'; label: 'Burst'\n"
              "      ncText: '1.0'; ncColour: '#E53935'; ncLength: 40\n"
              "      expText: '2.0'; expColour: '#1E88E5'; expLength: 70\n"
              "      cText: '9.0'; cColour: '#00897B'; cLength: 500\n    }\n";
        component.setData("import QtQuick\nimport Lumivane\n"
                          "Rectangle {\n  color: 'white'; width: 400; height: 200; z: 1000\n  property var sections\n"
                          "  Column {\n    x: 10; y: 10; width: 200\n" + row + "  }\n}\n",
                          QUrl());
        std::unique_ptr<QQuickItem> scene(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("sections"), QVariant::fromValue(&model)}})));
        QVERIFY2(scene, qPrintable(component.errorString()));
        scene->setParentItem(h.window()->contentItem());
        QQuickItem *last = shown(scene.get(), section ? QStringLiteral("statbar:hp:cup") : QStringLiteral("block:cbar"));
        QVERIFY(last);
        QVERIFY(waitForFrame(h)); // the scene laid out and drawn
        const QColor longest(teal), ground(Qt::white);
        const int y = int(last->mapToScene(QPointF(0, 3)).y()); // above a block's scroll bar, drawn over its foot
        const int edge = 210; // the panel's right edge
        const auto lastDrawn = [&](const QImage &frame) {
            int x = 399;
            while (x > 0 && frame.pixelColor(x, y) == ground)
                --x;
            return x;
        };
        QImage frame = h.window()->grabWindow();
        QVERIFY2(lastDrawn(frame) < edge, qPrintable(QStringLiteral("drawn up to %1").arg(lastDrawn(frame))));
        if (section) {
            QQuickItem *bar = shown(scene.get(), QStringLiteral("hbar:hp"));
            QVERIFY(bar);
            QVERIFY2(shownRect(bar).top() >= shownRect(last).bottom() - 0.5 && shownRect(bar).height() > 0,
                     qPrintable(QStringLiteral("scroll bar at %1, bars end at %2").arg(shownRect(bar).top()).arg(shownRect(last).bottom())));
        }

        const QPoint at(150, y);
        QTest::mousePress(h.window(), Qt::LeftButton, {}, at);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(h.window(), at - QPoint(step * 20, 0), 16);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at - QPoint(400, 0), 16);
        // The flick that the release starts runs to the end, and is drawn there.
        auto *flick = shown(scene.get(), section ? QStringLiteral("scroller:hp") : QStringLiteral("block"));
        QVERIFY(flick);
        QTRY_VERIFY_WITH_TIMEOUT(!flick->property("moving").toBool(), LUMIVANE_TRY_MS);
        QVERIFY(waitForFrame(h));
        frame = h.window()->grabWindow();
        // The longest bar's end now stands at the panel's edge, and still nothing past it.
        QVERIFY2(frame.pixelColor(edge - 1, y) == longest && lastDrawn(frame) < edge,
                 qPrintable(QStringLiteral("%1 at the edge, drawn up to %2").arg(frame.pixelColor(edge - 1, y).name()).arg(lastDrawn(frame))));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A section draws whichever parts it has: a legend with no bar (a lone
    // negative bonus, which has no length to draw), bars with no legend, or
    // both; with neither it builds no scrolling area at all.
    void sectionDrawsWhicheverPartsItHas_data()
    {
        QTest::addColumn<bool>("legend");
        QTest::addColumn<bool>("bars");
        QTest::newRow("a legend, no bar") << true << false;
        QTest::newRow("bars, no legend") << false << true;
        QTest::newRow("both") << true << true;
        QTest::newRow("neither") << false << false;
    }
    void sectionDrawsWhicheverPartsItHas()
    {
        QFETCH(bool, legend);
        QFETCH(bool, bars);
        StatSection section{QStringLiteral("em"), QStringLiteral("Elemental Mastery:0 + -35.0 = -35.0"), {}, {{}}};
        if (legend)
            section.legend.push_back({QStringLiteral("manual"), {QStringLiteral("#E57373"), QStringLiteral("Manual"),
                                                                 QStringLiteral("-35.0")}});
        if (bars)
            section.barRows.front().push_back(
                {QStringLiteral("glided2"), BarKind::Solid, {QStringLiteral("#546E7A"), 11.4}});
        KeyedListModel model(statSectionRoles());
        prepareStatSectionModel(model);
        model.setRows(statSectionRows({section}));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Lumivane\n"
                          "Column {\n  width: 400\n  property var sections\n"
                          "  Repeater {\n    model: sections\n    delegate: StatSection {\n      width: 400\n"
                          "      sectionKey: model.key\n      sumLine: model.sumLine\n"
                          "      legend: model.legend\n      barRows: model.barRows\n    }\n  }\n}\n",
                          QUrl());
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("sections"), QVariant::fromValue(&model)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *column = qobject_cast<QQuickItem *>(root.get());
        QVERIFY(shown(column, QStringLiteral("sumline:em")));

        QCOMPARE(bool(shown(column, QStringLiteral("scroller:em"))), legend || bars);
        QQuickItem *entry = shown(column, QStringLiteral("legend:em:manual:value"));
        QCOMPARE(bool(entry), legend);
        if (entry)
            QCOMPARE(entry->property("text").toString(), QStringLiteral("-35.0"));
        QQuickItem *bar = shown(column, QStringLiteral("statbar:em:glided2"));
        QCOMPARE(bool(bar), bars);
        if (bar)
            QCOMPARE(bar->width(), 11.4);
    }

    // A legend wider than its panel is cut at the edge: its scroll bar stays
    // in sight for as long as the row overflows, the one sign there is more;
    // a row that fits shows none. Every section of the stat panels, with the
    // long Blizzard Strayer and sub-stat labels of a phone.
    void overflowingRowsKeepTheirScrollBar_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::newRow("360 en") << 360 << QStringLiteral("en");
        QTest::newRow("412 en") << 412 << QStringLiteral("en");
        QTest::newRow("412 ja") << 412 << QStringLiteral("ja");
        QTest::newRow("1920 zh") << 1920 << QStringLiteral("zh_CN");
    }
    void overflowingRowsKeepTheirScrollBar()
    {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, width > 1000 ? 1080 : 900));
        h.shell->setLocale(locale);
        h.page->setState([](MyHomePageState &s) {
            s.blizzard4pc = s.blizzardfrozen = s.cryo2On = true;
            s.stat3atkpercentOn = s.stat4atkpercentOn = true;
            s.stat3atkpercent = 46.6, s.stat4atkpercent = 5.8;
        });
        QVERIFY(need<QObject>(h, QStringLiteral("legend:cr:blizzard4")));
        QVERIFY(waitForFrame(h)); // the rows laid out at their new widths

        int fitting = 0;
        QList<QQuickItem *> shownBars;
        // Delegates have no QObject parent: walk the drawn tree.
        QList<QQuickItem *> items{h.window()->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i)
            items += items[i]->childItems();
        for (auto *scroller : std::as_const(items)) {
            if (!scroller->objectName().startsWith(QLatin1String("scroller:")) || !scroller->isVisible())
                continue;
            const QString key = scroller->objectName().mid(9);
            const bool overflows = scroller->property("contentWidth").toDouble() > scroller->width();
            NEED(bar, h, QStringLiteral("hbar:") + key);
            QVERIFY2(bar->isVisible() == overflows, qPrintable(key));
            if (overflows)
                shownBars.append(bar);
            else
                ++fitting;
        }
        // The fixture reaches both cases where it should.
        QVERIFY(fitting > 0);
        if (width < 1000)
            QVERIFY(!shownBars.isEmpty());
        const auto thumbOpacity = [](QQuickItem *bar) {
            return bar->property("contentItem").value<QQuickItem *>()->opacity();
        };
        // Drawn at full strength without a touch, and still so after a moving
        // bar would have faded (the style's fade has ended 2.7 s after a
        // move; a bound past it).
        for (QQuickItem *bar : shownBars)
            QTRY_COMPARE(thumbOpacity(bar), 1.0);
        if (!shownBars.isEmpty())
            QTest::qWait(4000);
        for (QQuickItem *bar : shownBars)
            QVERIFY2(thumbOpacity(bar) == 1.0 && bar->height() > 0, qPrintable(bar->objectName()));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(StatPanelsUiTest)
#include "statpanels_test.moc"
