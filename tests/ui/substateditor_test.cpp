#include "core/state/state.h"
#include "appshell.h"
#include "eventwaits.h"
#include "icons.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "storefields.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>
#include <algorithm>
#include <cmath>

namespace {

// Scrolls the flickable until the item lies inside it.
void reveal(QmlHarness &h, QQuickItem *item, const QString &flickable)
{
    auto *list = h.find<QQuickItem>(flickable);
    if (!list || !list->isAncestorOf(item))
        return;
    const qreal top = item->mapToItem(list, {0, 0}).y();
    const qreal bottom = top + item->height();
    const qreal contentY = list->property("contentY").toReal();
    if (top < 0)
        list->setProperty("contentY", contentY + top);
    else if (bottom > list->height())
        list->setProperty("contentY", contentY + bottom - list->height());
}

void click(QmlHarness &h, const QString &objectName)
{
    NEED(item, h, objectName);
    QTRY_VERIFY(item->isVisible());
    reveal(h, item, QStringLiteral("pageBody"));
    for (int piece = 1; piece <= 5; ++piece)
        reveal(h, item, QStringLiteral("subStatRows:%1").arg(piece));
    QTest::mouseClick(h.window(), Qt::LeftButton, {},
                      item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

QString text(QmlHarness &h, const QString &objectName)
{
    return textOf(h, objectName);
}

bool ticked(QmlHarness &h, const QString &objectName)
{
    QObject *o = h.find(objectName);
    return o && o->property("checked").toBool();
}

// The page with one sub-stat of a piece set and that piece's editor open
// (through its summary card, as a player opens it); nullptr when it did not open.
QObject *editorWith(QmlHarness &h, int piece, const QString &field, const QVariant &value)
{
    if (!h.load() || !QTest::qWaitForWindowExposed(h.window()))
        return nullptr;
    const int rebuilds = h.page->rebuildCount();
    h.page->setState([&](MyHomePageState &s) { storeFields(s, {{field, value}}); });
    // Rebuilt with the value, and the summary card drawn where it now stands.
    if (!QTest::qWaitFor([&] { return h.page->rebuildCount() > rebuilds; }) || !waitForFrame(h))
        return nullptr;
    click(h, QStringLiteral("summary%1").arg(piece));
    QObject *dialog = need<QObject>(h, QStringLiteral("subStatEditorDialog"));
    if (!dialog || !QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, kMadeWithinMs))
        return nullptr;
    return dialog->property("piece").toInt() == piece ? dialog : nullptr;
}

double fieldValue(QmlHarness &h, const QString &field)
{
    return readDoubleField(h.page->state(), field).value_or(readIntField(h.page->state(), field).value_or(-1));
}

} // namespace

class SubStatEditorTest : public QObject {
    Q_OBJECT
private slots:
    // The page behind the open editor follows each change: a row edited while
    // off leaves the totals alone, ticking it adds its value.
    void tickChangesTotalsWhileOpen()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));

        // The sands' summary card opens the editor for piece 3.
        click(h, "summary3");
        NEED_AS(QObject, dialog, h, QStringLiteral("subStatEditorDialog"));
        QCOMPARE(dialog->property("piece").toInt(), 3);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Set artifact stats:"));
        QCOMPARE(text(h, "subStatLabel:3:3"), QStringLiteral("Critical Rate%:0.0"));

        const double crBefore = h.page->state().allCR;
        const int rebuilds = h.page->rebuildCount();
        for (int i = 0; i < 3; ++i)
            click(h, "subStatUp:3:3");
        QTRY_COMPARE(text(h, "subStatLabel:3:3"), QStringLiteral("Critical Rate%:0.3"));
        QVERIFY(h.page->state().stat3CRpercent == 0.3);
        QTRY_VERIFY(h.page->rebuildCount() > rebuilds);
        QCOMPARE(h.page->state().dialoglabel, QStringLiteral("0.3"));
        QCOMPARE(h.page->state().allCR, crBefore); // off: no total moves

        click(h, "subStatCheck:3:3");
        QTRY_VERIFY(ticked(h, "subStatCheck:3:3"));
        QTRY_VERIFY(qFuzzyRel(h.page->state().allCR, crBefore + 0.3));
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(h.page->state().stat3count, 1);
        NEED_AS(QObject, summary3, h, QStringLiteral("summary3"));
        QTRY_COMPARE(summary3->property("lines").toStringList(), QStringList{"Critical Rate%:0.3"});

        // Three more fill the piece; a fifth box stays empty.
        for (const char *name : {"subStatCheck:3:0", "subStatCheck:3:1", "subStatCheck:3:5"})
            click(h, name);
        QTRY_COMPARE(h.page->state().stat3count, 4);
        click(h, "subStatCheck:3:9");
        QVERIFY(settle()); // what the tap set off, a rebuild too, has run
        QVERIFY(!ticked(h, "subStatCheck:3:9"));
        QVERIFY(!h.page->state().stat3defOn);
        QCOMPARE(h.page->state().stat3count, 4);
        click(h, "subStatCheck:3:0");
        QTRY_COMPARE(h.page->state().stat3count, 3);
        click(h, "subStatCheck:3:9");
        QTRY_VERIFY(ticked(h, "subStatCheck:3:9"));
        QVERIFY(h.page->state().stat3defOn);

        // A press on the CD slider's track moves it there; the value is kept in tenths.
        NEED(slider, h, QStringLiteral("subStatSlider:3:4"));
        reveal(h, slider, QStringLiteral("subStatRows:3"));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, slider->mapToScene({slider->width() / 2, slider->height() / 2}).toPoint());
        QTRY_VERIFY(h.page->state().stat3CDpercent > 0);
        const double cd = h.page->state().stat3CDpercent;
        QVERIFY(cd < 46.8);
        QVERIFY(QString::number(cd, 'f', 1).toDouble() == cd);
        QTRY_COMPARE(text(h, "subStatLabel:3:4"), "Critical Damage%:" + QString::number(cd, 'f', 1));

        // Dismissal closes it and keeps everything; reopening shows it again.
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(h.page->state().stat3CRpercentOn);
        click(h, "summary3");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(ticked(h, "subStatCheck:3:3"));
        QCOMPARE(text(h, "subStatLabel:3:3"), QStringLiteral("Critical Rate%:0.3"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The arrows beside a sub-stat, pressed as a player presses them: the
    // right one raises the value by one step (a tenth, or 1 for a whole
    // stat), the left one lowers it, and a press past 0 or past the stat's
    // top keeps the bound. The row's label and the stored value after each press.
    void arrowsStepTheValue_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("after"); // the figure after each press
        QTest::newRow("crit rate up to its top") << 3 << 3 << "stat3CRpercent" << QVariant(23.2) << true
                                                 << QStringList{"23.3", "23.4", "23.4"};
        QTest::newRow("crit rate down to 0") << 3 << 3 << "stat3CRpercent" << QVariant(0.2) << false
                                             << QStringList{"0.1", "0.0", "0.0"};
        QTest::newRow("crit damage up") << 1 << 4 << "stat1CDpercent" << QVariant(12.4) << true
                                        << QStringList{"12.5", "12.6"};
        QTest::newRow("DEF% down") << 5 << 2 << "stat5defpercent" << QVariant(7.3) << false
                                   << QStringList{"7.2", "7.1"};
        QTest::newRow("energy recharge up to its top") << 2 << 6 << "stat2ERpercent" << QVariant(38.9) << true
                                                       << QStringList{"39.0", "39.0"};
        QTest::newRow("EM up to its top") << 4 << 5 << "stat4EM" << QVariant(137) << true
                                          << QStringList{"138", "138"};
        QTest::newRow("EM down") << 4 << 5 << "stat4EM" << QVariant(40) << false << QStringList{"39", "38"};
        QTest::newRow("flat ATK down to 0") << 2 << 8 << "stat2atk" << QVariant(1) << false
                                            << QStringList{"0", "0"};
        QTest::newRow("flat HP up") << 5 << 7 << "stat5hp" << QVariant(298) << true << QStringList{"299", "300"};
    }
    void arrowsStepTheValue()
    {
        QFETCH(int, piece);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QVariant, start);
        QFETCH(bool, up);
        QFETCH(QStringList, after);
        QmlHarness h;
        QVERIFY(editorWith(h, piece, field, start));
        const QString at = QStringLiteral(":%1:%2").arg(piece).arg(row);
        const QString label = QStringLiteral("subStatLabel") + at;
        QTRY_VERIFY2(text(h, label).endsWith(u':' + start.toString()), qPrintable(text(h, label)));
        for (int i = 0; i < after.size(); ++i) {
            click(h, (up ? QStringLiteral("subStatUp") : QStringLiteral("subStatDown")) + at);
            const QString where = QStringLiteral("press %1: ").arg(i + 1);
            QTRY_VERIFY2(text(h, label).endsWith(u':' + after[i]), qPrintable(where + text(h, label)));
            QVERIFY(settle()); // a press past the bound must not move it later either
            QVERIFY2(text(h, label).endsWith(u':' + after[i]), qPrintable(where + text(h, label)));
            QVERIFY2(fieldValue(h, field) == after[i].toDouble(), qPrintable(where + QString::number(fieldValue(h, field))));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A sub-stat's slider dragged by its thumb: the value follows the finger
    // along the track (a tenth, or a whole number for a whole stat, of the
    // share of the top the finger stands at, within a pixel's worth), and
    // past either end it is the end's value exactly.
    void draggingTheSliderSetsTheValue_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("top");
        QTest::addColumn<QList<double>>("stops"); // shares of the track
        QTest::newRow("crit damage") << 3 << 4 << "stat3CDpercent" << 46.8 << QList<double>{0.25, 0.75, 1.3, 0.5, -0.2};
        QTest::newRow("ATK%") << 1 << 0 << "stat1atkpercent" << 34.8 << QList<double>{0.8, 0.1, -0.4, 0.6, 1.2};
        QTest::newRow("EM, whole") << 5 << 5 << "stat5EM" << 138.0 << QList<double>{0.3, 0.9, 1.5, 0.2, -0.1};
    }
    void draggingTheSliderSetsTheValue()
    {
        QFETCH(int, piece);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(double, top);
        QFETCH(QList<double>, stops);
        QmlHarness h;
        const bool whole = top == std::floor(top) && !field.endsWith(QLatin1String("percent"));
        QVERIFY(editorWith(h, piece, field, whole ? QVariant(0) : QVariant(0.0)));
        const QString at = QStringLiteral(":%1:%2").arg(piece).arg(row);
        NEED(slider, h, QStringLiteral("subStatSlider") + at);
        reveal(h, slider, QStringLiteral("subStatRows:%1").arg(piece));
        auto *handle = slider->property("handle").value<QQuickItem *>();
        QVERIFY(handle);
        // What one pixel of the window moves the value by.
        const double pixel = top / (slider->mapRectToScene(QRectF(0, 0, slider->property("availableWidth").toDouble() - handle->width(), 1)).width());
        QTest::mousePress(h.window(), Qt::LeftButton, {}, sliderThumbPoint(slider));
        for (const double share : stops) {
            QTest::mouseMove(h.window(), sliderTrackPoint(slider, share));
            const double expected = std::clamp(share, 0.0, 1.0) * top;
            const QString where = QStringLiteral("at %1 of the track, expected about %2: ").arg(share).arg(expected);
            const bool end = share <= 0 || share >= 1;
            QTRY_VERIFY2(end ? fieldValue(h, field) == expected
                             : qAbs(fieldValue(h, field) - expected) <= pixel + (whole ? 1 : 0.05),
                         qPrintable(where + QString::number(fieldValue(h, field))));
            const double v = fieldValue(h, field);
            QVERIFY2(whole ? v == std::floor(v) : QString::number(v, 'f', 1).toDouble() == v, qPrintable(where));
            QTRY_COMPARE(text(h, QStringLiteral("subStatLabel") + at).section(u':', -1).toDouble(), v);
        }
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, sliderTrackPoint(slider, stops.last()));
        QVERIFY(settle()); // what the release set off has run
        QCOMPARE(fieldValue(h, field), std::clamp(stops.last(), 0.0, 1.0) * top);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a phone the rows are scaled down to the dialog's width; the dialog
    // is then as tall as the scaled rows (no blank band under the last row),
    // or scrolls when they are taller than the window. The step arrows are
    // the icon font's, which every language draws alike (the text fonts of zh
    // and ja draw U+25C0 as a speck), at 30 px less the phone's scaling.
    void phoneHeightFollowsTheScaledRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("locale");
        QTest::newRow("412x915 zh: all rows shown") << 412 << 915 << "zh_CN";
        QTest::newRow("360x640 ja: scrolls") << 360 << 640 << "ja";
    }
    void phoneHeightFollowsTheScaledRows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, locale);
        QmlHarness h;
        QVERIFY(h.load());
        h.shell->setLocale(locale);
        QVERIFY(resizePage(h, width, height));
        click(h, "summary3");
        NEED_AS(QObject, dialog, h, QStringLiteral("subStatEditorDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        NEED(list, h, QStringLiteral("subStatRows:3"));
        NEED(last, h, QStringLiteral("subStat:3:9"));
        const qreal rowsShown = list->property("contentHeight").toReal();
        QVERIFY(list->width() < last->width()); // scaled down
        QVERIFY(list->height() <= height - 32);
        if (rowsShown <= height - 150) {
            // (rounded up to a whole pixel)
            QVERIFY2(list->height() >= rowsShown && list->height() < rowsShown + 1,
                     qPrintable(QStringLiteral("%1 for %2").arg(list->height()).arg(rowsShown)));
        } else {
            QCOMPARE(dialog->property("height").toReal(), height - 32.0);
            QVERIFY(list->height() < rowsShown);
        }
        for (const char *button : {"subStatDown:3:0", "subStatUp:3:0"}) {
            NEED(arrowButton, h, QLatin1String(button));
            auto *arrow = arrowButton->property("contentItem").value<QQuickItem *>();
            QVERIFY(arrow);
            QCOMPARE(arrow->property("font").value<QFont>().family(), Icons::family());
            const qreal scale = arrow->mapToScene(QPointF(1, 0)).x() - arrow->mapToScene(QPointF(0, 0)).x();
            const qreal shown = std::min<qreal>(arrow->width(), arrow->property("font").value<QFont>().pixelSize()) * scale;
            QVERIFY2(shown >= 18, qPrintable(QString::number(shown)));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(SubStatEditorTest)
#include "substateditor_test.moc"
