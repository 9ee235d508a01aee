#include "core/state/state.h"
#include "appshell.h"
#include "icons.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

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
    auto *item = h.find<QQuickItem>(objectName);
    QVERIFY2(item, qPrintable(objectName));
    QTRY_VERIFY(item->isVisible());
    reveal(h, item, QStringLiteral("pageBody"));
    reveal(h, item, QStringLiteral("subStatRows:3"));
    QTest::mouseClick(h.window(), Qt::LeftButton, {},
                      item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

QString text(QmlHarness &h, const QString &objectName)
{
    QObject *o = h.find(objectName);
    return o ? o->property("text").toString() : QString();
}

bool ticked(QmlHarness &h, const QString &objectName)
{
    QObject *o = h.find(objectName);
    return o && o->property("checked").toBool();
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
        QObject *dialog = h.find(QStringLiteral("subStatEditorDialog"));
        QVERIFY(dialog);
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
        QTRY_COMPARE(h.find("summary3")->property("lines").toStringList(), QStringList{"Critical Rate%:0.3"});

        // Three more fill the piece; a fifth box stays empty.
        for (const char *name : {"subStatCheck:3:0", "subStatCheck:3:1", "subStatCheck:3:5"})
            click(h, name);
        QTRY_COMPARE(h.page->state().stat3count, 4);
        click(h, "subStatCheck:3:9");
        QTest::qWait(50);
        QVERIFY(!ticked(h, "subStatCheck:3:9"));
        QVERIFY(!h.page->state().stat3defOn);
        QCOMPARE(h.page->state().stat3count, 4);
        click(h, "subStatCheck:3:0");
        QTRY_COMPARE(h.page->state().stat3count, 3);
        click(h, "subStatCheck:3:9");
        QTRY_VERIFY(ticked(h, "subStatCheck:3:9"));
        QVERIFY(h.page->state().stat3defOn);

        // A press on the CD slider's track moves it there; the value is kept in tenths.
        auto *slider = h.find<QQuickItem>(QStringLiteral("subStatSlider:3:4"));
        QVERIFY(slider);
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
        QObject *dialog = h.find(QStringLiteral("subStatEditorDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *list = h.find<QQuickItem>(QStringLiteral("subStatRows:3"));
        QVERIFY(list);
        auto *last = h.find<QQuickItem>(QStringLiteral("subStat:3:9"));
        QVERIFY(last);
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
            auto *arrow = h.find<QQuickItem>(QLatin1String(button))->property("contentItem").value<QQuickItem *>();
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
