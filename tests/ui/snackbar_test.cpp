#include "appshell.h"
#include "core/palette.h"
#include "eventwaits.h"
#include "icons.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QFont>
#include <QQuickItem>
#include <QTest>

namespace {
QString hexOf(const QVariant &colour)
{
    return colour.value<QColor>().name(QColor::HexRgb).toUpper();
}

// The shade of the swatch that is this colour, or 0.
int shadeOf(Swatch swatch, const QString &colour)
{
    for (int shade = 50; shade <= 900; shade += shade == 50 ? 50 : 100)
        if (swatchColor(swatch, shade) == colour)
            return shade;
    return 0;
}
} // namespace

// The snack bar as the player reads it: white text on a red (failure) or blue
// (progress) bar at a readable shade, and a close mark from the icon font in
// a box a finger can hit, the same in every language.
class SnackBarTest : public QObject {
    Q_OBJECT

private slots:
    void barReadsAndClosesAlike_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("swatch"); // -1: the dark confirmation bar
        for (const char *locale : {"en", "zh_CN", "ja"}) {
            QTest::addRow("failure, %s", locale) << "error" << locale << int(Swatch::Red);
            QTest::addRow("progress, %s", locale) << "info" << locale << int(Swatch::Blue);
        }
        QTest::newRow("confirmation, en") << "plain" << "en" << -1;
    }
    void barReadsAndClosesAlike()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        QFETCH(int, swatch);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        h.shell->setLocale(locale);
        h.page->showSnack(h.page->tr(QStringLiteral("Loading.....")), kind);

        NEED(bar, h, QStringLiteral("snackBar"));
        NEED(text, h, QStringLiteral("snackText"));
        NEED(close, h, QStringLiteral("snackClose"));
        QTRY_VERIFY(text->isVisible());
        const QString ground = hexOf(bar->property("color"));
        QVERIFY2(contrastRatio(hexOf(text->property("color")), ground) >= 4.5, qPrintable(ground));
        if (swatch < 0) {
            QVERIFY(!close->isVisible()); // it goes by itself
            return;
        }
        // Still the red or the blue of the palette, only darker than 500.
        QVERIFY2(shadeOf(Swatch(swatch), ground) > 500, qPrintable(ground));

        QVERIFY(close->isVisible());
        QVERIFY(close->width() >= 48 && close->height() >= 48);
        QVERIFY(shownRect(bar).contains(shownRect(close)));
        NEED(mark, h, QStringLiteral("snackCloseIcon"));
        QVERIFY(mark->isVisible());
        QCOMPARE(mark->property("text").toString(), QString(QChar(iconName(u"close")->codepoint)));
        QCOMPARE(mark->property("font").value<QFont>().family(), Icons::family());
        QVERIFY(contrastRatio(hexOf(mark->property("color")), ground) >= 4.5);
        clickCentre(h, close);
        QTRY_VERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A message of several lines keeps 12 px of the bar above and below its
    // ink, in every language: the bar grows with its lines instead of
    // pressing them against its edges (one line would hide a thinner rim in
    // the bar's 48 px floor). The text is not covered where it is read.
    void aLongMessageKeepsItsRim_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("message"); // after "Error: " in the page's language
        QTest::addColumn<int>("lines"); // at least
        const QString fault = QStringLiteral("FormatException: Unexpected character (at line 3, character 17) "
                                             "while decoding the pasted build. ");
        QTest::newRow("two lines, en 412") << "en" << 412 << fault << 2;
        QTest::newRow("three lines, en 360") << "en" << 360 << fault + fault << 3;
        QTest::newRow("two lines, ja 360") << "ja" << 360 << fault << 2;
        QTest::newRow("three lines, zh 412") << "zh_CN" << 412 << fault + fault + fault << 3;
    }
    void aLongMessageKeepsItsRim()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(QString, message);
        QFETCH(int, lines);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, width, 800));
        h.shell->setLocale(locale);
        h.page->showSnack(h.page->tr(QStringLiteral("Error: ")) + message, QStringLiteral("error"));
        NEED(bar, h, QStringLiteral("snackBar"));
        NEED(text, h, QStringLiteral("snackText"));
        NEED(close, h, QStringLiteral("snackClose"));
        QTRY_VERIFY(text->isVisible() && !seenRect(bar).isEmpty());
        QVERIFY2(text->property("lineCount").toInt() >= lines, qPrintable(text->property("lineCount").toString()));
        QCOMPARE(drawnOver(text), QString());

        // The rows of the bar, left of its "×", that hold the text's white ink.
        const QImage frame = h.window()->grabWindow();
        const QRect b = seenRect(bar).toRect();
        const QColor ground = bar->property("color").value<QColor>();
        int top = -1, bottom = -1;
        for (int y = b.top(); y <= b.bottom(); ++y)
            for (int x = b.left(); x < int(shownRect(close).left()); ++x)
                if (frame.pixelColor(x, y).green() > ground.green() + 96) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
        QVERIFY2(top >= 0, "no ink");
        QVERIFY2(top - b.top() >= 12 && b.bottom() - bottom >= 12,
                 qPrintable(QStringLiteral("ink in rows %1..%2 of a bar %3..%4").arg(top).arg(bottom).arg(b.top()).arg(b.bottom())));
        // And all of it within the text's own lines.
        const QRectF laid = inkRect(text);
        QVERIFY2(top >= laid.top() - 1 && bottom < laid.bottom() + 1,
                 qPrintable(QStringLiteral("ink in rows %1..%2, lines %3..%4").arg(top).arg(bottom).arg(laid.top()).arg(laid.bottom())));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A confirmation goes by itself after its 4 s, counted from when it
    // shows; a failure has no time of its own and stays until its "×", long
    // past a confirmation's.
    void onlyAConfirmationGoesByItself_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("first"); // shown before it, so it waits its turn; empty: none
        QTest::newRow("confirmation") << "plain" << "";
        QTest::newRow("failure") << "error" << "";
        QTest::newRow("confirmation after a confirmation closed early") << "plain" << "plain";
        QTest::newRow("confirmation after a failure") << "plain" << "error";
    }
    void onlyAConfirmationGoesByItself()
    {
        QFETCH(QString, kind);
        QFETCH(QString, first);
        QmlHarness h;
        QVERIFY(h.load(false));
        NEED(text, h, QStringLiteral("snackText"));
        // Started no later than this bar shows: the time it stays is
        // measured from before the call that shows it.
        QElapsedTimer shown;
        shown.start();
        if (!first.isEmpty())
            h.page->showSnack(QStringLiteral("first"), first);
        const QString message = h.page->tr(QStringLiteral("Copied to your clipboard !"));
        h.page->showSnack(message, kind);
        QTRY_VERIFY(text->isVisible());
        // The one before it goes, by its "×" or a quarter through its time
        // (a pace, 3 s short of its end), and this one shows at once, with
        // the whole of its own time.
        if (first == u"error") {
            shown.start();
            NEED(snackClose, h, QStringLiteral("snackClose"));
            clickCentre(h, snackClose);
        } else if (first == u"plain") {
            QTest::qWait(1000);
            shown.start();
            h.page->closeSnack();
        }
        QTRY_VERIFY(text->isVisible() && text->property("text").toString() == message);
        if (kind == u"plain") {
            // Gone by itself, not before its 4 s (a timer may end a little
            // early), within a bound a loaded machine keeps.
            QTRY_VERIFY_WITH_TIMEOUT(!h.page->snackVisible(), LUMIVANE_TRY_MS);
            QVERIFY2(shown.elapsed() >= 3800, qPrintable(QStringLiteral("gone after %1 ms").arg(shown.elapsed())));
            QTRY_VERIFY(!text->isVisible());
        } else {
            // Still there well past a confirmation's 4 s.
            QTest::qWait(5000);
            QVERIFY(h.page->snackVisible());
            QVERIFY(text->isVisible());
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // However a bar goes (its "×", or the sweep of every popup when the
    // deep link opens a page over the main page), the next one shows: the
    // one already waiting, or the next one asked for.
    void nextBarShowsHoweverOneWent_data()
    {
        QTest::addColumn<bool>("swept"); // else closed with its "×"
        QTest::addColumn<bool>("nextWaiting");
        QTest::newRow("swept, then another") << true << false;
        QTest::newRow("swept, another waiting") << true << true;
        QTest::newRow("closed, another waiting") << false << true;
    }
    void nextBarShowsHoweverOneWent()
    {
        QFETCH(bool, swept);
        QFETCH(bool, nextWaiting);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        NEED(text, h, QStringLiteral("snackText"));
        h.page->showSnack(QStringLiteral("first failure"), QStringLiteral("error"));
        if (nextWaiting)
            h.page->showSnack(QStringLiteral("Loading....."), QStringLiteral("info"));
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->property("text").toString(), QStringLiteral("first failure"));

        if (swept) {
            h.page->openAppWidgetPage();
            QVERIFY(need<QObject>(h, QStringLiteral("appWidgetPage")));
        } else {
            NEED(snackClose, h, QStringLiteral("snackClose"));
            clickCentre(h, snackClose);
        }
        if (!nextWaiting) {
            QTRY_VERIFY(!text->isVisible());
            QVERIFY(!h.page->snackVisible());
            h.page->showSnack(QStringLiteral("Loading....."), QStringLiteral("info"));
        }
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->property("text").toString(), QStringLiteral("Loading....."));
        // And that one closes with its own "×", leaving nothing behind.
        NEED(snackClose2, h, QStringLiteral("snackClose"));
        clickCentre(h, snackClose2);
        QTRY_VERIFY(!text->isVisible());
        QVERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A bar taken back (its fetch answered, or a new try sweeping its
    // source's bars) leaves the screen at once when it is the one on show,
    // and the one waiting behind it shows; taken back while it waits, it
    // never shows at all.
    void aWithdrawnBarLeavesTheScreen_data()
    {
        QTest::addColumn<bool>("onShow"); // else it waits behind another bar
        QTest::addColumn<bool>("another");
        QTest::addColumn<bool>("bySource"); // else by its own handle
        QTest::newRow("on show, alone") << true << false << false;
        QTest::newRow("on show, another waiting") << true << true << false;
        QTest::newRow("waiting behind another") << false << true << false;
        QTest::newRow("by source, on show, another waiting") << true << true << true;
    }
    void aWithdrawnBarLeavesTheScreen()
    {
        QFETCH(bool, onShow);
        QFETCH(bool, another);
        QFETCH(bool, bySource);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        NEED(text, h, QStringLiteral("snackText"));
        const QString other = QStringLiteral("Failed to get 503");
        if (another && !onShow)
            h.page->showSnack(other, QStringLiteral("error"));
        const int loading = h.page->showSnack(QStringLiteral("Loading....."), QStringLiteral("info"),
                                              QStringLiteral("showcase"));
        if (another && onShow)
            h.page->showSnack(other, QStringLiteral("error"));
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->property("text").toString(), onShow ? QStringLiteral("Loading.....") : other);

        if (bySource)
            h.page->withdrawSnacks(QStringLiteral("showcase"));
        else
            h.page->withdrawSnack(loading);
        if (another) {
            QTRY_COMPARE(text->property("text").toString(), other);
            QVERIFY(text->isVisible());
            // Its "×" leaves nothing behind: the withdrawn bar does not come back.
            NEED(snackClose, h, QStringLiteral("snackClose"));
            clickCentre(h, snackClose);
        }
        QTRY_VERIFY(!text->isVisible());
        QVERIFY(settle()); // a bar the queue brought back would show by then
        QVERIFY(!text->isVisible());
        QVERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(SnackBarTest)
#include "snackbar_test.moc"
