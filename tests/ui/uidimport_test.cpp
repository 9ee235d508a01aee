#include "appshell.h"
#include "core/theme/themetable.h"
#include "httpfixture.h"
#include "online/showcase/showcase.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "showcasefixture.h"
#include "testregistry.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <algorithm>

using namespace showcasefixture;

namespace {
void click(QmlHarness &h, QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(h.window(), Qt::LeftButton, {},
                      item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

void type(QmlHarness &h, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(h.window(), c.toLatin1());
}

// Types a UID into the dialog's field, as a player does.
void enterUid(QmlHarness &h, const QString &uid)
{
    auto *field = h.find<QQuickItem>(QStringLiteral("uidField"));
    QVERIFY(field);
    field->forceActiveFocus();
    type(h, uid);
}

// Presses "Import from uid" and waits for the dialog.
QObject *openDialog(QmlHarness &h)
{
    QObject *button = h.find(QStringLiteral("action:uid"));
    if (!button)
        return nullptr;
    // The row sits at the bottom of a scrolling page; press it directly.
    QMetaObject::invokeMethod(button, "clicked");
    QObject *dialog = nullptr;
    (void)QTest::qWaitFor([&] {
        dialog = h.find(QStringLiteral("uidImportDialog"));
        return dialog && dialog->property("opened").toBool();
    });
    return dialog;
}

void dismiss(QmlHarness &h, QObject *dialog)
{
    const QPointer<QObject> open(dialog);
    QTest::keyClick(h.window(), Qt::Key_Escape);
    QTRY_VERIFY(!open || !open->property("visible").toBool());
    // The dialog is made anew at the next opening.
    QTRY_VERIFY(!h.find(QStringLiteral("uidImportDialog")));
}

QString fieldText(QmlHarness &h)
{
    QObject *field = h.find(QStringLiteral("uidField"));
    return field ? field->property("text").toString() : QStringLiteral("<no field>");
}

// Entries 0, 1 and 3 qualify; entry 2 lacks a piece.
QByteArray threeCards()
{
    ordered_json yelan = entry(10000060);
    ordered_json subs = ordered_json::array({sub("FIGHT_PROP_CRITICAL", 10.5), sub("FIGHT_PROP_ATTACK", 33)});
    yelan["equipList"][0]["flat"]["reliquarySubstats"] = subs;
    return text(reply(ordered_json::array({entry(10000037), entry(10000002), entry(10000052, 5), yelan})));
}

// What the snack bar on screen reads; empty when none shows.
QString barOnScreen(QmlHarness &h)
{
    auto *text = h.find<QQuickItem>(QStringLiteral("snackText"));
    return text && text->isVisible() ? text->property("text").toString() : QString();
}

// The bars a player reads by closing each in turn with its "×", first to last.
QStringList barsInOrder(QmlHarness &h)
{
    QStringList read;
    for (QString shown = barOnScreen(h); !shown.isEmpty() && read.size() < 6; shown = barOnScreen(h)) {
        read << shown;
        click(h, h.find<QQuickItem>(QStringLiteral("snackClose")));
        // Bars that follow one another here never read alike.
        (void)QTest::qWaitFor([&] { return barOnScreen(h) != shown; });
    }
    return read;
}

// The cards on screen, left to right: "slot key" as the card's picture names it.
QStringList cardsOnScreen(QmlHarness &h)
{
    QList<QQuickItem *> cards;
    for (int slot = 0; slot < kShowcaseSlots; ++slot)
        if (auto *card = h.find<QQuickItem>(QStringLiteral("uidCard:%1").arg(slot)); card && card->isVisible())
            cards << card;
    std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
    QStringList out;
    for (QQuickItem *card : cards)
        out << QStringLiteral("%1 %2").arg(card->property("slot").toInt()).arg(
                   QFileInfo(card->property("picture").toString()).baseName());
    return out;
}

// Types a UID into the dialog's field over what it holds.
void retypeUid(QmlHarness &h, const QString &uid)
{
    auto *field = h.find<QQuickItem>(QStringLiteral("uidField"));
    QVERIFY(field);
    field->forceActiveFocus();
    for (int i = field->property("text").toString().size(); i > 0; --i)
        QTest::keyClick(h.window(), Qt::Key_Backspace);
    type(h, uid);
}

struct Server {
    HttpFixture http;
    QNetworkAccessManager network;
    explicit Server(QmlHarness &h, const QByteArray &body, int status = 200)
    {
        http.start();
        http.setResponder([body, status](const HttpFixture::Request &req) {
            if (req.url.path().startsWith(QLatin1String("/u/")))
                return HttpFixture::Reply{status, body};
            return HttpFixture::Reply{404, "{}"};
        });
        h.network = &network;
        h.versionCheck = {http.baseUrl().toString(), QStringLiteral("2.1")};
        h.page->setShowcaseUrl(http.baseUrl().toString());
    }
    int showcaseRequests() const
    {
        int n = 0;
        for (const auto &r : http.requests())
            n += r.url.path().startsWith(QLatin1String("/u/")) ? 1 : 0;
        return n;
    }
};
} // namespace

class UidImportTest : public QObject {
    Q_OBJECT
private slots:
    void fieldKeepsTenDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "812345678" << "812345678";
        QTest::newRow("letters, signs and points add nothing") << "8a1-2+3.4 5" << "812345";
        QTest::newRow("never past ten digits") << "123456789012" << "1234567890";
    }
    void fieldKeepsTenDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        auto *field = h.find<QQuickItem>(QStringLiteral("uidField"));
        QVERIFY(field);
        field->forceActiveFocus();
        type(h, typed);
        QTRY_COMPARE(fieldText(h), kept);
        QCOMPARE(h.page->state().uidtext, kept);
        QCOMPARE(h.page->state().uidcontroller, kept);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void storedUidFillsAnEmptyField()
    {
        QmlHarness h;
        h.prefs.setValue(QStringLiteral("uid"), QStringLiteral("700000001"));
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        const QString label = h.page->state().dialoglabel;

        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        QCOMPARE(fieldText(h), QStringLiteral("700000001"));
        QCOMPARE(h.page->state().uidtext, QStringLiteral("700000001"));

        // A typed UID outlives the dialog, imported or not.
        auto *field = h.find<QQuickItem>(QStringLiteral("uidField"));
        field->forceActiveFocus();
        QTest::keyClick(h.window(), Qt::Key_Backspace);
        type(h, "9");
        QTRY_COMPARE(h.page->state().uidtext, QStringLiteral("700000009"));
        dismiss(h, dialog);
        QCOMPARE(h.page->state().dialoglabel, label); // dismissal hands nothing on
        dialog = openDialog(h);
        QVERIFY(dialog);
        QCOMPARE(fieldText(h), QStringLiteral("700000009"));

        // A cleared field takes the stored UID again at the next opening.
        field = h.find<QQuickItem>(QStringLiteral("uidField"));
        field->forceActiveFocus();
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTRY_COMPARE(h.page->state().uidtext, QString());
        dismiss(h, dialog);
        dialog = openDialog(h);
        QVERIFY(dialog);
        QCOMPARE(fieldText(h), QStringLiteral("700000001"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A returning player's stored UID fills the field: its floating label
    // stands whole inside the dialog's scroll area and clear of the digits.
    void labelStandsWholeAboveTheDigits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("locale");
        QTest::newRow("360x800 en") << QSize(360, 800) << "en";
        QTest::newRow("412x915 en") << QSize(412, 915) << "en";
        QTest::newRow("412x915 zh") << QSize(412, 915) << "zh_CN";
        QTest::newRow("412x915 ja") << QSize(412, 915) << "ja";
        QTest::newRow("1920x1080 en") << QSize(1920, 1080) << "en";
    }
    void labelStandsWholeAboveTheDigits()
    {
        QFETCH(QSize, size);
        QFETCH(QString, locale);
        QmlHarness h;
        h.prefs.setValue(QStringLiteral("uid"), QStringLiteral("700000001"));
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, size.width(), size.height()));
        h.shell->setLocale(locale);
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        auto *body = h.find<QQuickItem>(QStringLiteral("uidDialogBody"));
        auto *field = h.find<QQuickItem>(QStringLiteral("uidField"));
        auto *label = h.find<QQuickItem>(QStringLiteral("uidLabel"));
        QVERIFY(body && field && label);
        QTRY_VERIFY(label->isVisible());
        const QRectF shown = shownRect(label);
        QVERIFY2(shownRect(body).contains(shown), qPrintable(QStringLiteral("label at %1,%2").arg(shown.x()).arg(shown.y())));
        QVERIFY(shown.bottom() <= shownRect(field).top());

        // An empty field shows its placeholder instead.
        field->forceActiveFocus();
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTRY_VERIFY(!label->isVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The count-down's seconds, "100" included, stay inside the white circle
    // in every language; two digits keep their full size.
    void badgeHoldsTheSeconds_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh_CN";
        QTest::newRow("ja") << "ja";
    }
    void badgeHoldsTheSeconds()
    {
        QFETCH(QString, locale);
        QmlHarness h;
        Server server(h, threeCards());
        QVERIFY(h.load(false));
        h.shell->setLocale(locale);
        QVERIFY(openDialog(h));
        auto *button = h.find<QQuickItem>(QStringLiteral("uidImportButton"));
        QVERIFY(button);
        button->setProperty("secondMs", 1000000000);
        enterUid(h, QStringLiteral("812345678"));
        click(h, button);
        QCOMPARE(button->property("remaining").toInt(), 100);
        auto *badge = h.find<QQuickItem>(QStringLiteral("countDownBadge"));
        auto *seconds = h.find<QQuickItem>(QStringLiteral("countDownSeconds"));
        QVERIFY(badge && seconds && badge->isVisible());
        const double radius = badge->width() / 2;
        QCOMPARE(badge->height(), badge->width());
        QCOMPARE(badge->property("radius").toDouble(), radius);
        for (const int left : {100, 99, 10, 7}) {
            while (button->property("remaining").toInt() > left)
                QMetaObject::invokeMethod(button, "tick");
            const QString digits = seconds->property("text").toString();
            QCOMPARE(digits, QString::number(left));
            const QFont font = seconds->property("font").value<QFont>();
            if (left < 100)
                QCOMPARE(font.pixelSize(), 15);
            // The ink of the digits, where the badge draws it.
            const QRectF ink = QFontMetricsF(font).tightBoundingRect(digits).translated(
                seconds->x(), seconds->y() + seconds->baselineOffset());
            for (const QPointF corner : {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()}) {
                const QPointF off = corner - QPointF(radius, radius);
                QVERIFY2(std::hypot(off.x(), off.y()) <= radius,
                         qPrintable(QStringLiteral("%1 at %2 px: corner %3,%4 outside the circle of %5")
                                        .arg(digits).arg(font.pixelSize()).arg(corner.x()).arg(corner.y()).arg(radius)));
            }
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void importOffersCardsAndACardApplies()
    {
        QmlHarness h;
        Server server(h, threeCards());
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(!h.find<QQuickItem>(QStringLiteral("uidHint"))->isVisible());
        enterUid(h, QStringLiteral("812345678"));

        click(h, h.find<QQuickItem>(QStringLiteral("uidImportButton")));
        QTRY_VERIFY(h.find(QStringLiteral("uidCard:3")));
        QCOMPARE(h.prefs.value(QStringLiteral("uid")).value_or(QString()), QStringLiteral("812345678"));
        QCOMPARE(server.http.requests().last().url.path(), QStringLiteral("/u/812345678/__data.json"));
        // The progress bar went with the reply, from the screen too.
        QVERIFY(!h.page->snackVisible());
        QTRY_VERIFY(!h.find<QQuickItem>(QStringLiteral("snackText"))->isVisible());

        // Slots 0, 1 and 3 side by side, in slot order; no card for slot 2.
        auto *c0 = h.find<QQuickItem>(QStringLiteral("uidCard:0"));
        auto *c1 = h.find<QQuickItem>(QStringLiteral("uidCard:1"));
        auto *c3 = h.find<QQuickItem>(QStringLiteral("uidCard:3"));
        QVERIFY(c0 && c1 && c3);
        QVERIFY(!h.find(QStringLiteral("uidCard:2")));
        QVERIFY(c0->x() < c1->x() && c1->x() < c3->x());
        QTRY_VERIFY(h.find<QQuickItem>(QStringLiteral("uidHint"))->isVisible());
        // Drawn with the initials of the page's language, as the drawer's.
        auto *picture = h.find<QQuickItem>(QStringLiteral("uidCardPicture:3"));
        QVERIFY(picture);
        QVERIFY(picture->property("source").toUrl().toString().endsWith(u'?' + h.shell->property("locale").toString()));

        // The card of slot 3 applies entry 3; the page behind follows and the
        // dialog stays open.
        const int rebuilds = h.page->rebuildCount();
        click(h, c3);
        QCOMPARE(h.page->state().currentcharacter, QStringLiteral("yelan"));
        QCOMPARE(h.theme->themeId(), 13);
        QCOMPARE(h.page->state().stat1CRpercent, 10.5);
        QCOMPARE(h.page->state().stat1atk, 33);
        QCOMPARE(h.page->state().stat1count, 2);
        QTRY_VERIFY(h.page->rebuildCount() > rebuilds);
        QTRY_VERIFY(h.find(QStringLiteral("appBarVersion"))->property("text").toString().contains(h.shell->tr(QStringLiteral("yelan"))));
        QVERIFY(dialog->property("visible").toBool());

        // Reopened, it shows the same cards at once, without a new request.
        const int requests = server.showcaseRequests();
        dismiss(h, dialog);
        dialog = openDialog(h);
        QVERIFY(dialog);
        QTRY_VERIFY(h.find(QStringLiteral("uidCard:3")));
        QVERIFY(h.find<QQuickItem>(QStringLiteral("uidHint"))->isVisible());
        QCOMPARE(server.showcaseRequests(), requests);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void countDownStates()
    {
        QmlHarness h;
        Server server(h, threeCards());
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        auto *button = h.find<QQuickItem>(QStringLiteral("uidImportButton"));
        QVERIFY(button);
        // The clock is ours: a second lasts until the test ticks it.
        button->setProperty("secondMs", 1000000000);
        QVERIFY(!button->property("busy").toBool());
        QVERIFY(h.find<QQuickItem>(QStringLiteral("countDownLabel"))->isVisible());

        click(h, button);
        QVERIFY(button->property("busy").toBool());
        QCOMPARE(button->property("remaining").toInt(), 100);
        QVERIFY(h.find<QQuickItem>(QStringLiteral("countDownBadge"))->isVisible());
        QVERIFY(!h.find<QQuickItem>(QStringLiteral("countDownLabel"))->isVisible());
        QTRY_COMPARE(server.showcaseRequests(), 1);

        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(button, "tick");
        QCOMPARE(button->property("remaining").toInt(), 97);
        // A tap while counting fetches again; the count goes on.
        click(h, button);
        QTRY_COMPARE(server.showcaseRequests(), 2);
        QCOMPARE(button->property("remaining").toInt(), 97);

        for (int i = 0; i < 96; ++i)
            QMetaObject::invokeMethod(button, "tick");
        QCOMPARE(button->property("remaining").toInt(), 1);
        QVERIFY(button->property("busy").toBool());
        QMetaObject::invokeMethod(button, "tick");
        QVERIFY(!button->property("busy").toBool());
        QVERIFY(h.find<QQuickItem>(QStringLiteral("countDownLabel"))->isVisible());

        // A count under way stops with the dialog: reopened, the button is idle.
        click(h, button);
        QVERIFY(button->property("busy").toBool());
        QTRY_COMPARE(server.showcaseRequests(), 3);
        dismiss(h, dialog);
        dialog = openDialog(h);
        QVERIFY(dialog);
        button = h.find<QQuickItem>(QStringLiteral("uidImportButton"));
        QVERIFY(!button->property("busy").toBool());
        QTRY_VERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A fetch that brings no showcase says why on a red bar, in the chosen
    // language, and the blue bar is gone.
    void failureShowsARedBar_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QByteArray good = threeCards();
        QTest::newRow("no connection, en")
            << "en" << true << 0 << QByteArray() << "No reply from the showcase service. Check your connection.";
        QTest::newRow("no connection, ja") << "ja" << true << 0 << QByteArray()
                                           << "ショーケースのサービスから応答がありません。接続を確認してください。";
        QTest::newRow("empty body, zh") << "zh_CN" << false << 200 << QByteArray() << "无法读取角色展示的数据";
        QTest::newRow("truncated JSON, en")
            << "en" << false << 200 << good.left(good.size() - 3) << "The showcase reply could not be read";
        QTest::newRow("not JSON, ja")
            << "ja" << false << 200 << QByteArray("Service Unavailable") << "ショーケースの応答を読み取れませんでした";
        QTest::newRow("over 4 MiB, zh") << "zh_CN" << false << 200
                                        << good + QByteArray(kShowcaseReplyLimit, ' ') << "角色展示的数据过大";
        QTest::newRow("404, en") << "en" << false << 404 << QByteArray("{}") << "Failed to get 404";
        QTest::newRow("404, zh") << "zh_CN" << false << 404 << QByteArray("{}") << "获取失败 404";
    }
    void failureShowsARedBar()
    {
        QFETCH(QString, locale);
        QFETCH(bool, closedPort);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QmlHarness h;
        Server server(h, body, status);
        if (closedPort) {
            HttpFixture closed;
            QVERIFY(closed.start());
            h.page->setShowcaseUrl(closed.baseUrl().toString());
        } // no one listens there now
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        if (locale != QLatin1String("en"))
            h.shell->setLocale(locale);
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        enterUid(h, QStringLiteral("812345678"));

        click(h, h.find<QQuickItem>(QStringLiteral("uidImportButton")));
        QTRY_COMPARE(h.page->snackKind(), QStringLiteral("error"));
        QCOMPARE(h.page->snackText(), message);
        QCOMPARE(h.page->snackColor(), swatchColor(Swatch::Red, 700));
        auto *label = h.find<QQuickItem>(QStringLiteral("snackText"));
        QVERIFY(label && label->isVisible());
        QTRY_COMPARE(label->property("text").toString(), message);
        // The red bar is the only one: closed, nothing is left (no blue bar).
        // Its "×" takes the tap over the dialog's backdrop: the dialog stays.
        click(h, h.find<QQuickItem>(QStringLiteral("snackClose")));
        QTRY_VERIFY(!h.page->snackVisible());
        QVERIFY(!h.find(QStringLiteral("uidCard:0")));
        QVERIFY(!h.page->state().uiddata);
        QVERIFY(dialog->property("visible").toBool());

        // Over a red bar the dialog still closes by Escape; the bar stays.
        click(h, h.find<QQuickItem>(QStringLiteral("uidImportButton")));
        QTRY_COMPARE(h.page->snackKind(), QStringLiteral("error"));
        dismiss(h, dialog);
        QCOMPARE(h.page->snackText(), message);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A second try while the first one's red bar is up reads like the first:
    // the stale bar goes, "Loading....." shows, the answer takes it away.
    void aSecondImportOverAFailureReadsLikeTheFirst()
    {
        QmlHarness h;
        Server server(h, QByteArray());
        int answered = 0;
        const QByteArray cards = threeCards();
        server.http.setResponder([&](const HttpFixture::Request &req) {
            if (!req.url.path().startsWith(QLatin1String("/u/")))
                return HttpFixture::Reply{404, "{}"};
            return ++answered == 1 ? HttpFixture::Reply{503, "{}"} : HttpFixture::Reply{200, cards};
        });
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        enterUid(h, QStringLiteral("812345678"));
        auto *button = h.find<QQuickItem>(QStringLiteral("uidImportButton"));
        click(h, button);
        QTRY_COMPARE(h.page->snackText(), QStringLiteral("Failed to get 503"));

        click(h, button);
        QCOMPARE(h.page->snackText(), QStringLiteral("Loading....."));
        QTRY_VERIFY(h.find(QStringLiteral("uidCard:3")));
        QTRY_VERIFY(!h.page->snackVisible());
        QVERIFY(dialog->property("visible").toBool());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The answer takes away its own progress bar, queued behind a bar it did
    // not show, and leaves that one alone.
    void anAnswerClosesItsOwnProgressBar()
    {
        QmlHarness h;
        Server server(h, threeCards());
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        h.page->showSnack(QStringLiteral("Error: an earlier paste"), QStringLiteral("error"));
        enterUid(h, QStringLiteral("812345678"));
        click(h, h.find<QQuickItem>(QStringLiteral("uidImportButton")));
        QTRY_VERIFY(h.find(QStringLiteral("uidCard:3")));
        QCOMPARE(h.page->snackText(), QStringLiteral("Error: an earlier paste"));
        click(h, h.find<QQuickItem>(QStringLiteral("snackClose")));
        QTRY_VERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A second try before the first is answered: the first is given up at
    // once, and only the second's answer reaches the screen, whatever order
    // the two answers come in (here the newest first, the older one late).
    void theNewestTryWins_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QByteArray>("firstBody");
        QTest::addColumn<int>("secondStatus");
        QTest::addColumn<QByteArray>("secondBody");
        QTest::addColumn<QString>("bar"); // the newest answer's bar, "" for none
        QTest::addColumn<QStringList>("cards");
        const QByteArray threeCharacters = threeCards();
        const QByteArray twoOthers = text(reply({entry(10000026), entry(10000046)}));
        QTest::newRow("slow valid, then fast garbage")
            << 200 << threeCharacters << 200 << QByteArray("<html>busy</html>")
            << "The showcase reply could not be read" << QStringList();
        QTest::newRow("slow 503, then fast no characters")
            << 503 << QByteArray("{}") << 200 << QByteArray(R"({"playerInfo":{"level":57},"ttl":60})")
            << "This profile shows no characters to import." << QStringList();
        QTest::newRow("slow valid, then fast valid of another UID")
            << 200 << threeCharacters << 200 << twoOthers << "" << QStringList({"0 xiao", "1 hutao"});
    }
    void theNewestTryWins()
    {
        QFETCH(int, firstStatus);
        QFETCH(QByteArray, firstBody);
        QFETCH(int, secondStatus);
        QFETCH(QByteArray, secondBody);
        QFETCH(QString, bar);
        QFETCH(QStringList, cards);
        const QString first = QStringLiteral("100000006");
        const QString second = QStringLiteral("100000004");
        QmlHarness h;
        Server server(h, QByteArray());
        // Both answers wait until the test lets each through.
        server.http.setResponder([&](const HttpFixture::Request &req) {
            HttpFixture::Reply r{404, "{}"};
            if (req.url.path() == QStringLiteral("/u/%1/__data.json").arg(first))
                r = {firstStatus, firstBody};
            else if (req.url.path() == QStringLiteral("/u/%1/__data.json").arg(second))
                r = {secondStatus, secondBody};
            r.hold = req.url.path().startsWith(QLatin1String("/u/"));
            return r;
        });
        QVERIFY(h.load(false));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openDialog(h));
        auto *button = h.find<QQuickItem>(QStringLiteral("uidImportButton"));
        auto *hint = h.find<QQuickItem>(QStringLiteral("uidHint"));
        QVERIFY(button && hint);
        enterUid(h, first);
        click(h, button);
        QTRY_COMPARE(server.http.held(), 1);
        QCOMPARE(barOnScreen(h), QStringLiteral("Loading....."));

        retypeUid(h, second);
        click(h, button);
        QTRY_COMPARE(server.http.held(), 2);
        QCOMPARE(server.http.requests().last().url.path(), QStringLiteral("/u/%1/__data.json").arg(second));

        // The newest answer first: it shows at once, with no Loading bar left
        // in front of it or behind it.
        server.http.release(1);
        if (bar.isEmpty())
            QTRY_COMPARE(cardsOnScreen(h), cards);
        else
            QTRY_COMPARE(barOnScreen(h), bar);
        QTRY_COMPARE(cardsOnScreen(h), cards);
        QCOMPARE(barOnScreen(h), bar);
        QCOMPARE(fieldText(h), second);
        QCOMPARE(hint->isVisible(), !cards.isEmpty());

        // The abandoned try's answer, late: it changes nothing on screen nor
        // what a card would apply.
        const auto kept = h.page->state().uiddata;
        server.http.release(0);
        QTest::qWait(300); // long enough for a loopback answer that got through
        QCOMPARE(cardsOnScreen(h), cards);
        QCOMPARE(fieldText(h), second);
        QCOMPARE(hint->isVisible(), !cards.isEmpty());
        QCOMPARE(h.page->state().uiddata, kept);
        QCOMPARE(barsInOrder(h), bar.isEmpty() ? QStringList() : QStringList{bar});
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A try given up frees its connection: tap after tap with no answer in
    // between, each try still reaches the service (the network allows six
    // connections to one host at a time), and the last one's answer shows.
    void triesInARowEachReachTheService()
    {
        QmlHarness h;
        Server server(h, QByteArray());
        const QByteArray one = text(reply({entry(10000054)}));
        server.http.setResponder([&](const HttpFixture::Request &req) {
            if (!req.url.path().startsWith(QLatin1String("/u/")))
                return HttpFixture::Reply{404, "{}"};
            HttpFixture::Reply r{200, one};
            r.hold = true;
            return r;
        });
        QVERIFY(h.load(false));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openDialog(h));
        enterUid(h, QStringLiteral("812345678"));
        auto *button = h.find<QQuickItem>(QStringLiteral("uidImportButton"));
        for (int tries = 1; tries <= 7; ++tries) {
            click(h, button);
            QTRY_COMPARE(server.showcaseRequests(), tries);
        }
        server.http.release(server.http.held() - 1);
        QTRY_COMPARE(cardsOnScreen(h), QStringList{"0 kokomi"});
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Closing the dialog gives up the try still waiting: its bar goes with the
    // dialog, and its answer, when it comes, leaves no card for the next opening.
    void closingTheDialogAbandonsItsTry()
    {
        QmlHarness h;
        Server server(h, QByteArray());
        const QByteArray cards = threeCards();
        server.http.setResponder([&](const HttpFixture::Request &req) {
            if (!req.url.path().startsWith(QLatin1String("/u/")))
                return HttpFixture::Reply{404, "{}"};
            HttpFixture::Reply r{200, cards};
            r.hold = true;
            return r;
        });
        QVERIFY(h.load(false));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        enterUid(h, QStringLiteral("812345678"));
        click(h, h.find<QQuickItem>(QStringLiteral("uidImportButton")));
        QTRY_COMPARE(server.http.held(), 1);
        QCOMPARE(barOnScreen(h), QStringLiteral("Loading....."));

        dismiss(h, dialog);
        QCOMPARE(barOnScreen(h), QString());
        server.http.release(0);
        QTest::qWait(300);
        QCOMPARE(barOnScreen(h), QString());
        QVERIFY(!h.page->state().uiddata);
        QVERIFY(openDialog(h));
        QCOMPARE(cardsOnScreen(h), QStringList());
        QVERIFY(!h.find<QQuickItem>(QStringLiteral("uidHint"))->isVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Every card an import offers stands whole in the window where the player
    // can tap it, a single one too, and a real tap on it applies its slot's
    // character. A long row scrolls sideways to each card.
    void everyOfferedCardCanBeTapped_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("applied"); // "slot key", left to right
        ordered_json eight = ordered_json::array();
        for (const int id : {10000058, 10000049, 10000051, 10000052, 10000030, 10000046, 10000037, 10000033})
            eight.push_back(entry(id));
        ordered_json onlyTheEighth = ordered_json::array();
        for (int k = 0; k < 7; ++k)
            onlyTheEighth.push_back(entry(10000002 + k, 5));
        onlyTheEighth.push_back(entry(10000069));
        QTest::newRow("one character, 412x915")
            << QSize(412, 915) << text(reply({entry(10000026)})) << QStringList{"0 xiao"};
        QTest::newRow("one character, the eighth, 360x800")
            << QSize(360, 800) << text(reply(onlyTheEighth)) << QStringList{"7 tighnari"};
        QTest::newRow("one character, 1920x1080")
            << QSize(1920, 1080) << text(reply({entry(424242)})) << QStringList{"0 diy"};
        QTest::newRow("three of four, 412x915")
            << QSize(412, 915) << text(reply({entry(10000052), entry(10000046, 5), entry(10000030), entry(10000060)}))
            << QStringList{"0 raiden", "2 zhongli", "3 yelan"};
        QTest::newRow("eight, 360x800") << QSize(360, 800) << text(reply(eight))
                                        << QStringList{"0 yae", "1 yoimiya", "2 eula", "3 raiden", "4 zhongli",
                                                       "5 hutao", "6 ganyu", "7 tartaglia"};
    }
    void everyOfferedCardCanBeTapped()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, applied);
        QmlHarness h;
        Server server(h, body);
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, size.width(), size.height()));
        QVERIFY(openDialog(h));
        enterUid(h, QStringLiteral("812345678"));
        click(h, h.find<QQuickItem>(QStringLiteral("uidImportButton")));
        auto *row = h.find<QQuickItem>(QStringLiteral("uidCards"));
        QVERIFY(row);
        QTRY_COMPARE(row->property("count").toInt(), int(applied.size()));
        const QColor ground = drawnAt(h, row, {row->width() / 2, -4}); // the dialog between field and row
        for (int i = 0; i < applied.size(); ++i) {
            const int slot = applied[i].section(u' ', 0, 0).toInt();
            const QString key = applied[i].section(u' ', 1);
            // The player swipes the row until the card is in view.
            QMetaObject::invokeMethod(row, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 4 /* ListView.Contain */));
            QQuickItem *card = nullptr;
            QTRY_VERIFY((card = h.find<QQuickItem>(QStringLiteral("uidCard:%1").arg(slot))));
            QTRY_COMPARE(seenRect(card), shownRect(card));
            const QRectF seen = seenRect(card);
            QVERIFY2(seen.width() >= 100 && seen.height() >= 100,
                     qPrintable(QStringLiteral("card %1 seen as %2x%3").arg(slot).arg(seen.width()).arg(seen.height())));
            // The character's picture is drawn there, not the dialog's ground.
            QTRY_VERIFY2(drawnAt(h, card, {card->width() / 2, card->height() / 2}) != ground,
                         qPrintable(QStringLiteral("card %1 shows nothing").arg(slot)));
            const QPoint at = seen.center().toPoint();
            QVERIFY(pixelIn(seen, at));
            QVERIFY(h.page->state().currentcharacter != key);
            QTest::mouseClick(h.window(), Qt::LeftButton, {}, at);
            QTRY_COMPARE(h.page->state().currentcharacter, key);
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A profile that shows no character (private, or none fully equipped)
    // empties the cards of the last import, says so in the player's language,
    // and leaves no hint to tap a card.
    void aProfileWithoutCharactersSaysSo()
    {
        QmlHarness h;
        Server server(h, QByteArray());
        int answered = 0;
        const QByteArray cards = threeCards();
        server.http.setResponder([&](const HttpFixture::Request &req) {
            if (!req.url.path().startsWith(QLatin1String("/u/")))
                return HttpFixture::Reply{404, "{}"};
            return HttpFixture::Reply{200, ++answered == 1 ? cards : QByteArray(R"({"playerInfo":{"level":57},"ttl":60})")};
        });
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        h.shell->setLocale(QStringLiteral("ja"));
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        enterUid(h, QStringLiteral("812345678"));
        auto *button = h.find<QQuickItem>(QStringLiteral("uidImportButton"));
        auto *hint = h.find<QQuickItem>(QStringLiteral("uidHint"));
        click(h, button);
        QTRY_VERIFY(h.find(QStringLiteral("uidCard:0")));
        QTRY_VERIFY(hint->isVisible());

        click(h, button);
        QTRY_COMPARE(h.page->snackText(), QStringLiteral("このプロフィールにはインポートできるキャラクターがありません。"));
        QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
        QTRY_VERIFY(!h.find(QStringLiteral("uidCard:0")));
        QVERIFY(!h.find(QStringLiteral("uidCard:3")));
        QVERIFY(!hint->isVisible());
        QVERIFY(h.page->state().uidcharacters == UidCharacterSlots{});
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The slots are the reply's first eight entries, whatever the first ones
    // hold: a profile whose only full character is its eighth offers that
    // one card, and says nothing else; one whose only full character is its
    // ninth offers none and says so.
    void onlyTheFirstEightEntriesCount_data()
    {
        QTest::addColumn<int>("usableAt");
        QTest::newRow("the eighth") << 7;
        QTest::newRow("the ninth") << 8;
    }
    void onlyTheFirstEightEntriesCount()
    {
        QFETCH(int, usableAt);
        // Each unusable in its own way.
        ordered_json noEquipment = entry(10000037);
        noEquipment.erase("equipList");
        ordered_json equipmentNotAList = entry(10000060);
        equipmentNotAList["equipList"] = ordered_json::object();
        const ordered_json unusable[] = {entry(10000002, 5), entry(10000046, 7), nullptr, 42, noEquipment,
                                         entry(10000030, 0), equipmentNotAList, "10000052"};
        ordered_json list = ordered_json::array();
        for (int k = 0; k < usableAt; ++k)
            list.push_back(unusable[k]);
        list.push_back(entry(10000052));
        QmlHarness h;
        Server server(h, text(reply(list)));
        QVERIFY(h.load(false));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openDialog(h));
        enterUid(h, QStringLiteral("812345678"));
        click(h, h.find<QQuickItem>(QStringLiteral("uidImportButton")));
        auto *bar = h.find<QQuickItem>(QStringLiteral("snackText"));
        auto *hint = h.find<QQuickItem>(QStringLiteral("uidHint"));
        QTRY_COMPARE(server.showcaseRequests(), 1);
        if (usableAt < kShowcaseSlots) {
            QTRY_VERIFY(h.find(QStringLiteral("uidCard:%1").arg(usableAt)));
            QVERIFY(h.find<QQuickItem>(QStringLiteral("uidCard:%1").arg(usableAt))->isVisible());
            QTRY_VERIFY(hint->isVisible());
            // "Loading....." went with the answer, and no red bar came.
            QTRY_VERIFY(!bar->isVisible());
            QTest::qWait(100);
            QVERIFY2(!bar->isVisible(), qPrintable(bar->property("text").toString()));
        } else {
            QTRY_COMPARE(bar->property("text").toString(), QStringLiteral("This profile shows no characters to import."));
            QVERIFY(bar->isVisible());
            QVERIFY(!hint->isVisible());
        }
        for (int k = 0; k < kShowcaseSlots; ++k)
            QCOMPARE(bool(h.find(QStringLiteral("uidCard:%1").arg(k))), k == usableAt);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(UidImportTest)
#include "uidimport_test.moc"
