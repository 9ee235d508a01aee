#include "appshell.h"
#include "assetimageprovider.h"
#include "core/data/roster.h"
#include "core/theme/themetable.h"
#include "equipment/pictures/pictures.h"
#include "eventwaits.h"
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
#include <QSignalSpy>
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
    NEED(field, h, QStringLiteral("uidField"));
    field->forceActiveFocus();
    type(h, uid);
}

// Presses "Import from uid" and waits for the dialog.
QObject *openDialog(QmlHarness &h)
{
    QObject *button = need<QObject>(h, QStringLiteral("action:uid"));
    if (!button)
        return nullptr;
    // The row sits at the bottom of a scrolling page; press it directly.
    QMetaObject::invokeMethod(button, "clicked");
    QObject *dialog = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        dialog = h.find(QStringLiteral("uidImportDialog"));
        return dialog && dialog->property("opened").toBool();
    }, kMadeWithinMs);
    return opened ? dialog : nullptr;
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
        auto *close = need(h, QStringLiteral("snackClose"));
        if (!close)
            break;
        click(h, close);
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
    NEED(field, h, QStringLiteral("uidField"));
    field->forceActiveFocus();
    for (int i = field->property("text").toString().size(); i > 0; --i)
        QTest::keyClick(h.window(), Qt::Key_Backspace);
    type(h, uid);
}

// The largest difference of one channel between two colours.
int colourGap(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}


// Scrolls the dialog's body, as a player swipes it, until the item stands in view.
void scrollBodyTo(QQuickItem *body, QQuickItem *item)
{
    auto *content = body->property("contentItem").value<QQuickItem *>();
    const double top = item->mapToItem(content, QPointF(0, 0)).y();
    const double most = qMax(0.0, body->property("contentHeight").toDouble() - body->height());
    const double y = body->property("contentY").toDouble();
    if (top < y)
        body->setProperty("contentY", qBound(0.0, top, most));
    else if (top + item->height() > y + body->height())
        body->setProperty("contentY", qBound(0.0, top + item->height() - body->height(), most));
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
    // A request of the test's own through the app's network, there and
    // answered back: an answer the fixture sent before it has come and been
    // handled by then, had it got through.
    bool roundTrip()
    {
        QSignalSpy answered(&network, &QNetworkAccessManager::finished);
        return http.waitForMarker(network) && QTest::qWaitFor([&] { return answered.count() > 0; }, 30000);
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
        NEED(field, h, QStringLiteral("uidField"));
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
        NEED(field, h, QStringLiteral("uidField"));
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
        field = need(h, QStringLiteral("uidField"));
        QVERIFY(field);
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
        NEED(body, h, QStringLiteral("uidDialogBody"));
        NEED(field, h, QStringLiteral("uidField"));
        NEED(label, h, QStringLiteral("uidLabel"));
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
        NEED(button, h, QStringLiteral("uidImportButton"));
        button->setProperty("secondMs", 1000000000);
        enterUid(h, QStringLiteral("812345678"));
        click(h, button);
        QCOMPARE(button->property("remaining").toInt(), 100);
        NEED(badge, h, QStringLiteral("countDownBadge"));
        NEED(seconds, h, QStringLiteral("countDownSeconds"));
        QVERIFY(badge->isVisible());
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
        NEED(uidHint, h, QStringLiteral("uidHint"));
        QVERIFY(!uidHint->isVisible());
        enterUid(h, QStringLiteral("812345678"));

        NEED(uidImportButton, h, QStringLiteral("uidImportButton"));
        click(h, uidImportButton);
        QVERIFY(need<QObject>(h, QStringLiteral("uidCard:3")));
        QCOMPARE(h.prefs.value(QStringLiteral("uid")).value_or(QString()), QStringLiteral("812345678"));
        QCOMPARE(server.http.requests().last().url.path(), QStringLiteral("/u/812345678/__data.json"));
        // The progress bar went with the reply, from the screen too.
        QVERIFY(!h.page->snackVisible());
        NEED(snackText, h, QStringLiteral("snackText"));
        QTRY_VERIFY(!snackText->isVisible());

        // Slots 0, 1 and 3 side by side, in slot order; no card for slot 2.
        NEED(c0, h, QStringLiteral("uidCard:0"));
        NEED(c1, h, QStringLiteral("uidCard:1"));
        NEED(c3, h, QStringLiteral("uidCard:3"));
        QVERIFY(!h.find(QStringLiteral("uidCard:2")));
        QVERIFY(c0->x() < c1->x() && c1->x() < c3->x());
        NEED(uidHint2, h, QStringLiteral("uidHint"));
        QTRY_VERIFY(uidHint2->isVisible());
        // Drawn with the initials of the page's language, as the drawer's.
        NEED(picture, h, QStringLiteral("uidCardPicture:3"));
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
        NEED_AS(QObject, appBarVersion, h, QStringLiteral("appBarVersion"));
        QTRY_VERIFY(appBarVersion->property("text").toString().contains(h.shell->tr(QStringLiteral("yelan"))));
        QVERIFY(dialog->property("visible").toBool());

        // Reopened, it shows the same cards at once, without a new request.
        const int requests = server.showcaseRequests();
        dismiss(h, dialog);
        dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(need<QObject>(h, QStringLiteral("uidCard:3")));
        NEED(uidHint3, h, QStringLiteral("uidHint"));
        QVERIFY(uidHint3->isVisible());
        QCOMPARE(server.showcaseRequests(), requests);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The dialog as the player sees it, read from the window: its frame
    // centred with a margin, the page behind dimmed, each part in its place and
    // size, in its colours and words, one under the other; in a short window
    // the body scrolls to each. A tap beside the dialog closes it and reaches
    // nothing behind.
    void dialogAsThePlayerSeesIt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("note"); // its first line
        QTest::addColumn<QString>("hint");
        QTest::newRow("360x800 en, blue")
            << QSize(360, 800) << "en" << 0 << "Import from uid" << "import"
            << "UIDs beginning with 2 or 5 are not supported." << "Click the character icon to set the stats";
        QTest::newRow("412x915 zh, purple") << QSize(412, 915) << "zh_CN" << 3 << "从UID导入" << "导入"
                                            << "不支持以2或5开头的UID。" << "点击角色头像以设置属性";
        QTest::newRow("1920x1080 ja, light green")
            << QSize(1920, 1080) << "ja" << 16 << "UIDからインポート" << "インポート"
            << "2または5で始まるUIDには対応していません。" << "キャラクターのアイコンをタップしてステータスを設定";
        QTest::newRow("800x400 en, brown")
            << QSize(800, 400) << "en" << 6 << "Import from uid" << "import"
            << "UIDs beginning with 2 or 5 are not supported." << "Click the character icon to set the stats";
    }
    void dialogAsThePlayerSeesIt()
    {
        QFETCH(QSize, size);
        QFETCH(QString, locale);
        QFETCH(int, theme);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, note);
        QFETCH(QString, hint);
        QmlHarness h;
        Server server(h, text(reply({entry(10000054)})));
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, size.width(), size.height()));
        h.shell->setLocale(locale);
        h.shell->setThemeId(theme);
        const QImage behind = h.window()->grabWindow();
        QObject *dialog = openDialog(h);
        QVERIFY(dialog);
        enterUid(h, QStringLiteral("812345678"));
        NEED(button, h, QStringLiteral("uidImportButton"));
        click(h, button);
        QVERIFY(need<QObject>(h, QStringLiteral("uidCard:0")));
        // The progress bar stands over the dialog's foot until the answer takes it.
        NEED(snackText, h, QStringLiteral("snackText"));
        QTRY_VERIFY(!snackText->isVisible());
        NEED(hintItem, h, QStringLiteral("uidHint"));
        QTRY_VERIFY(hintItem->isVisible());
        button->setProperty("secondMs", 1000000000);
        auto *frame = dialog->property("background").value<QQuickItem *>();
        auto *header = dialog->property("header").value<QQuickItem *>();
        auto *footer = dialog->property("footer").value<QQuickItem *>();
        NEED(body, h, QStringLiteral("uidDialogBody"));
        NEED(uidField, h, QStringLiteral("uidField"));
        auto *fieldBox = uidField->parentItem();
        NEED(row, h, QStringLiteral("uidCards"));
        NEED(card, h, QStringLiteral("uidCard:0"));
        NEED(noteItem, h, QStringLiteral("uidNote"));
        QVERIFY(frame && header && footer && fieldBox);
        const auto report = [](const char *what, const QRectF &r) {
            return QStringLiteral("%1 at %2,%3 %4x%5").arg(QLatin1String(what)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };

        // The frame: 420 wide, or the window less 16 a side; centred, on whole pixels.
        const QRectF window(QPointF(0, 0), size);
        const QRectF f = seenRect(frame);
        QCOMPARE(f.width(), std::min(420.0, size.width() - 32.0));
        QVERIFY2(std::abs(f.left() - (window.right() - f.right())) <= 1, qPrintable(report("frame", f)));
        QVERIFY2(std::abs(f.top() - (window.bottom() - f.bottom())) <= 1, qPrintable(report("frame", f)));
        QVERIFY2(f.top() >= 16 && f.left() >= 16, qPrintable(report("frame", f)));
        QCOMPARE(offWholePixels(f), QString());

        // Beside it the page is dimmed: changed, and darker than before.
        const QImage seen = h.window()->grabWindow();
        for (const QPoint at : {QPoint(4, size.height() / 2), QPoint(size.width() / 2, 4)}) {
            const QColor before = behind.pixelColor(at), now = seen.pixelColor(at);
            QVERIFY2(colourGap(before, now) > 20 && now.lightness() < before.lightness(),
                     qPrintable(QStringLiteral("%1 became %2 at %3,%4").arg(before.name(), now.name()).arg(at.x()).arg(at.y())));
        }

        // The title over the body, in the player's language.
        QCOMPARE(header->property("text").toString(), title);
        QVERIFY2(f.contains(seenRect(header)) && !seenRect(header).isEmpty(), qPrintable(report("title", seenRect(header))));
        QVERIFY(seenRect(header).bottom() <= seenRect(body).top());
        // The body keeps 16 from the frame's sides.
        const QRectF b = seenRect(body);
        QCOMPARE(b.left() - f.left(), 16.0);
        QCOMPARE(f.right() - b.right(), 16.0);

        // Top to bottom: the field's box (100 by 50, centred), the button (200
        // by 30, centred), the cards, the note and the hint, each seen whole.
        const QList<std::pair<const char *, QQuickItem *>> parts = {
            {"field", uidField}, {"button", button}, {"card", card},
            {"note", noteItem}, {"hint", hintItem}};
        // Whatever the body shows, scrolled or not, stays inside it: the frame
        // above it (the title) and below it (the logo strip) read the same at
        // its top and at its end.
        const QRect titleBand = QRectF(f.topLeft(), QPointF(f.right(), b.top())).toAlignedRect();
        const QRect stripBand = QRectF(QPointF(f.left(), b.bottom()), f.bottomRight()).toAlignedRect();
        QImage atTop = h.window()->grabWindow();
        double above = 0; // in the body's content
        for (const auto &[what, item] : parts) {
            scrollBodyTo(body, item);
            QTRY_COMPARE(seenRect(item), shownRect(item));
            const QRectF r = shownRect(item);
            QVERIFY2(b.contains(r), qPrintable(report(what, r)));
            const double top = item->mapToItem(body->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
            QVERIFY2(top >= above, qPrintable(report(what, r)));
            above = top + item->height();
        }
        QImage atEnd = h.window()->grabWindow();
        QVERIFY(atEnd.copy(titleBand) == atTop.copy(titleBand));
        QVERIFY(atEnd.copy(stripBand) == atTop.copy(stripBand));
        scrollBodyTo(body, fieldBox);
        QTRY_COMPARE(seenRect(button), shownRect(button));
        const QRectF field = shownRect(uidField);
        QCOMPARE(field.size(), QSizeF(100, 50));
        QVERIFY2(std::abs(field.center().x() - b.center().x()) <= 1, qPrintable(report("field", field)));
        const QRectF knob = shownRect(button);
        QCOMPARE(knob.size(), QSizeF(200, 30));
        QVERIFY2(std::abs(knob.center().x() - b.center().x()) <= 1, qPrintable(report("button", knob)));

        // The button in the theme's fill, its corners rounded, its word in the
        // colour that reads on the fill.
        for (int left = 100; left > 0 && button->property("busy").toBool(); --left)
            QMetaObject::invokeMethod(button, "tick");
        QVERIFY(!button->property("busy").toBool());
        QImage grab = h.window()->grabWindow();
        const QColor fill(themeFill(theme));
        const QColor side = grab.pixelColor(button->mapToScene({6, 15}).toPoint());
        QVERIFY2(colourGap(side, fill) <= 3, qPrintable(side.name() + " for " + fill.name()));
        const QColor corner = grab.pixelColor(button->mapToScene({0, 0}).toPoint());
        const QColor ground = grab.pixelColor(button->mapToScene({-2, 0}).toPoint());
        QVERIFY2(colourGap(corner, ground) < colourGap(corner, fill),
                 qPrintable(QStringLiteral("%1 at the corner, %2 beside it").arg(corner.name(), ground.name())));
        NEED(word, button, QStringLiteral("countDownLabel"));
        QCOMPARE(word->property("text").toString(), label);
        QCOMPARE(drawnOver(word), QString());
        QVERIFY2(showsColour(grab, seenRect(word), QColor(textOn(themeFill(theme))), 12), qPrintable(label));
        // Drawn at 18 px: the height of its ink on the fill, within a pixel.
        QRect ink;
        const QRect inButton = knob.toAlignedRect().adjusted(6, 2, -6, -2);
        for (int y = inButton.top(); y <= inButton.bottom(); ++y)
            for (int x = inButton.left(); x <= inButton.right(); ++x)
                if (colourGap(grab.pixelColor(x, y), fill) > 60)
                    ink |= QRect(x, y, 1, 1);
        QFont at18 = word->property("font").value<QFont>();
        at18.setPixelSize(18);
        const double expected = QFontMetricsF(at18).tightBoundingRect(label).height();
        QVERIFY2(std::abs(ink.height() - expected) <= 1.5,
                 qPrintable(QStringLiteral("ink %1 px high, %2 at 18 px").arg(ink.height()).arg(expected)));

        // The note wraps inside the body, in near-black at 13 px: its ink is
        // what changes when it is made transparent (what stands behind the
        // dialog shows through in this renderer), and its first line is as
        // high as its first sentence's at 13 px.
        QCOMPARE(noteItem->property("text").toString().section(u'\n', 0, 0), note);
        scrollBodyTo(body, noteItem);
        QTRY_COMPARE(seenRect(noteItem), shownRect(noteItem));
        {
            const QImage with = h.window()->grabWindow();
            noteItem->setOpacity(0);
            const QImage without = h.window()->grabWindow();
            noteItem->setOpacity(1);
            QCOMPARE(drawnOver(noteItem), QString());
            const QRect area = seenRect(noteItem).toAlignedRect() & with.rect();
            QRect firstLine;
            int darkest = 255;
            bool lineEnded = false;
            for (int y = area.top(); y <= area.bottom() && !lineEnded; ++y) {
                bool inked = false;
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
                    if (colourGap(a, b) > 16) {
                        inked = true;
                        firstLine |= QRect(x, y, 1, 1);
                        darkest = std::min(darkest, std::max({a.red(), a.green(), a.blue()}));
                    }
                }
                lineEnded = !inked && !firstLine.isNull();
            }
            QVERIFY2(darkest <= 60, qPrintable(QStringLiteral("the note's darkest ink is %1").arg(darkest)));
            QFont at13 = noteItem->property("font").value<QFont>();
            at13.setPixelSize(13);
            const double high = QFontMetricsF(at13).tightBoundingRect(note).height();
            QVERIFY2(std::abs(firstLine.height() - high) <= 1.5,
                     qPrintable(QStringLiteral("first line %1 px high, %2 at 13 px").arg(firstLine.height()).arg(high)));
        }
        QCOMPARE(hintItem->property("text").toString(), hint);
        scrollBodyTo(body, hintItem);
        QTRY_COMPARE(seenRect(hintItem), shownRect(hintItem));
        grab = h.window()->grabWindow();
        const QColor dark(swatchColor(*themeFor(theme).primary, 700));
        QCOMPARE(drawnOver(hintItem), QString());
        QVERIFY2(showsColour(grab, seenRect(hintItem), dark, 8), qPrintable(dark.name()));

        // The logo strip: 50 high along the frame's foot, in the theme's
        // primary colour, the logo on it.
        const QRectF strip = seenRect(footer);
        QCOMPARE(strip.height(), 50.0);
        QCOMPARE(strip.left(), f.left());
        QCOMPARE(strip.right(), f.right());
        QVERIFY2(std::abs(strip.bottom() - f.bottom()) <= 2, qPrintable(report("strip", strip)));
        QVERIFY(b.bottom() <= strip.top());
        const QColor primary(swatchColor(*themeFor(theme).primary, 500));
        QVERIFY(colourGap(grab.pixelColor(footer->mapToScene({2, 25}).toPoint()), primary) <= 3);
        QVERIFY(showsColour(grab, seenRect(footer), Qt::white, 4));

        // A tap beside the dialog, on the menu button behind, closes the dialog
        // and nothing else.
        const int rebuilds = h.page->rebuildCount();
        NEED(menu, h, QStringLiteral("drawerButton"));
        QVERIFY(!f.contains(shownRect(menu).center()));
        clickCentre(h, menu);
        QTRY_VERIFY(!h.find(QStringLiteral("uidImportDialog")));
        QVERIFY(settle()); // a rebuild the tap had queued would have run
        NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
        QVERIFY(!drawer->property("opened").toBool());
        NEED_AS(QObject, drawer2, h, QStringLiteral("drawer"));
        QVERIFY(!drawer2->property("visible").toBool()); // not opening either
        QCOMPARE(h.page->rebuildCount(), rebuilds);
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
        NEED(button, h, QStringLiteral("uidImportButton"));
        // The clock is ours: a second lasts until the test ticks it.
        button->setProperty("secondMs", 1000000000);
        QVERIFY(!button->property("busy").toBool());
        NEED(countDownLabel, h, QStringLiteral("countDownLabel"));
        QVERIFY(countDownLabel->isVisible());

        click(h, button);
        QVERIFY(button->property("busy").toBool());
        QCOMPARE(button->property("remaining").toInt(), 100);
        NEED(countDownBadge, h, QStringLiteral("countDownBadge"));
        QVERIFY(countDownBadge->isVisible());
        NEED(countDownLabel2, h, QStringLiteral("countDownLabel"));
        QVERIFY(!countDownLabel2->isVisible());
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
        NEED(countDownLabel3, h, QStringLiteral("countDownLabel"));
        QVERIFY(countDownLabel3->isVisible());

        // A count under way stops with the dialog: reopened, the button is idle.
        click(h, button);
        QVERIFY(button->property("busy").toBool());
        QTRY_COMPARE(server.showcaseRequests(), 3);
        dismiss(h, dialog);
        dialog = openDialog(h);
        QVERIFY(dialog);
        button = need(h, QStringLiteral("uidImportButton"));
        QVERIFY(button);
        QVERIFY(!button->property("busy").toBool());
        QTRY_VERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The count-down as the player sees it: the button dims while pressed;
    // then a white circle centred on it with the seconds in the button's
    // colour, counting down by itself to the word again.
    void countDownAsThePlayerSeesIt()
    {
        QmlHarness h;
        Server server(h, threeCards());
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        QVERIFY(openDialog(h));
        NEED(button, h, QStringLiteral("uidImportButton"));
        NEED(badge, h, QStringLiteral("countDownBadge"));
        NEED(seconds, h, QStringLiteral("countDownSeconds"));
        button->setProperty("secondMs", 1000000000);
        const QColor fill(themeFill(0));
        const QColor ink(textOn(themeFill(0)));
        const QPoint side = button->mapToScene({6, 15}).toPoint();
        QVERIFY(colourGap(h.window()->grabWindow().pixelColor(side), fill) <= 3);
        QTest::mousePress(h.window(), Qt::LeftButton, {}, shownRect(button).center().toPoint());
        QTRY_VERIFY(colourGap(h.window()->grabWindow().pixelColor(side), fill) > 10);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, shownRect(button).center().toPoint());
        QVERIFY(button->property("busy").toBool());
        QTRY_VERIFY(colourGap(h.window()->grabWindow().pixelColor(side), fill) <= 3);

        const QRectF circle = seenRect(badge);
        QCOMPARE(circle.size(), QSizeF(26, 26));
        QVERIFY(std::abs(circle.center().x() - shownRect(button).center().x()) <= 1);
        QVERIFY(std::abs(circle.center().y() - shownRect(button).center().y()) <= 1);
        const QImage grab = h.window()->grabWindow();
        QVERIFY(colourGap(grab.pixelColor(badge->mapToScene({13, 2}).toPoint()), ink) <= 3);
        QVERIFY(colourGap(grab.pixelColor(badge->mapToScene({0, 0}).toPoint()), fill) <= 3); // round
        QCOMPARE(drawnOver(seconds), QString());
        QVERIFY(showsColour(grab, seenRect(seconds), fill, 12));
        QCOMPARE(seconds->property("text").toString(), QStringLiteral("100"));

        // Seconds of 10 ms: the count runs out by itself and the word is back.
        button->setProperty("secondMs", 10);
        QTRY_VERIFY_WITH_TIMEOUT(!button->property("busy").toBool(), LUMIVANE_TRY_MS);
        NEED(countDownLabel, h, QStringLiteral("countDownLabel"));
        QTRY_VERIFY(!seenRect(countDownLabel).isEmpty());
        QVERIFY(seenRect(badge).isEmpty());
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

        NEED(uidImportButton, h, QStringLiteral("uidImportButton"));
        click(h, uidImportButton);
        QTRY_COMPARE(h.page->snackKind(), QStringLiteral("error"));
        QCOMPARE(h.page->snackText(), message);
        QCOMPARE(h.page->snackColor(), swatchColor(Swatch::Red, 700));
        NEED(label, h, QStringLiteral("snackText"));
        QVERIFY(label->isVisible());
        QTRY_COMPARE(label->property("text").toString(), message);
        // The red bar is the only one: closed, nothing is left (no blue bar).
        // Its "×" takes the tap over the dialog's backdrop: the dialog stays.
        NEED(snackClose, h, QStringLiteral("snackClose"));
        click(h, snackClose);
        QTRY_VERIFY(!h.page->snackVisible());
        QVERIFY(!h.find(QStringLiteral("uidCard:0")));
        QVERIFY(!h.page->state().uiddata);
        QVERIFY(dialog->property("visible").toBool());

        // Over a red bar the dialog still closes by Escape; the bar stays.
        NEED(uidImportButton2, h, QStringLiteral("uidImportButton"));
        click(h, uidImportButton2);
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
        NEED(button, h, QStringLiteral("uidImportButton"));
        click(h, button);
        QTRY_COMPARE(h.page->snackText(), QStringLiteral("Failed to get 503"));

        click(h, button);
        QCOMPARE(h.page->snackText(), QStringLiteral("Loading....."));
        QVERIFY(need<QObject>(h, QStringLiteral("uidCard:3")));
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
        NEED(uidImportButton, h, QStringLiteral("uidImportButton"));
        click(h, uidImportButton);
        QVERIFY(need<QObject>(h, QStringLiteral("uidCard:3")));
        QCOMPARE(h.page->snackText(), QStringLiteral("Error: an earlier paste"));
        NEED(snackClose, h, QStringLiteral("snackClose"));
        click(h, snackClose);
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
        NEED(button, h, QStringLiteral("uidImportButton"));
        NEED(hint, h, QStringLiteral("uidHint"));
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
        QVERIFY(server.roundTrip());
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
        NEED(button, h, QStringLiteral("uidImportButton"));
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
        NEED(uidImportButton, h, QStringLiteral("uidImportButton"));
        click(h, uidImportButton);
        QTRY_COMPARE(server.http.held(), 1);
        QCOMPARE(barOnScreen(h), QStringLiteral("Loading....."));

        dismiss(h, dialog);
        QCOMPARE(barOnScreen(h), QString());
        server.http.release(0);
        QVERIFY(server.roundTrip());
        QCOMPARE(barOnScreen(h), QString());
        QVERIFY(!h.page->state().uiddata);
        QVERIFY(openDialog(h));
        QCOMPARE(cardsOnScreen(h), QStringList());
        NEED(uidHint, h, QStringLiteral("uidHint"));
        QVERIFY(!uidHint->isVisible());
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
        NEED(uidImportButton, h, QStringLiteral("uidImportButton"));
        click(h, uidImportButton);
        NEED(row, h, QStringLiteral("uidCards"));
        QTRY_COMPARE(row->property("count").toInt(), int(applied.size()));
        AssetImageProvider pictures(pictureFor);
        // The row's scroll bar shows under the cards before any swipe, also
        // when they all fit.
        QQuickItem *bar = nullptr;
        for (QQuickItem *child : row->childItems())
            if (child->inherits("QQuickScrollBar"))
                bar = child;
        QVERIFY(bar);
        auto *handle = bar->property("contentItem").value<QQuickItem *>();
        QVERIFY(handle);
        QTRY_VERIFY(!seenRect(handle).isEmpty());
        QVERIFY2(seenRect(handle).top() >= shownRect(row).top() + 106, // under the pictures
                 qPrintable(QStringLiteral("bar at %1, row at %2").arg(seenRect(handle).top()).arg(shownRect(row).top())));
        for (int i = 0; i < applied.size(); ++i) {
            const int slot = applied[i].section(u' ', 0, 0).toInt();
            const QString key = applied[i].section(u' ', 1);
            // The player swipes the row until the card is in view.
            QMetaObject::invokeMethod(row, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 4 /* ListView.Contain */));
            NEED(card, h, QStringLiteral("uidCard:%1").arg(slot));
            QTRY_COMPARE(seenRect(card), shownRect(card));
            const QRectF seen = seenRect(card);
            // The picture's box is 100 by 100, and no card covers another.
            NEED(picture, h, QStringLiteral("uidCardPicture:%1").arg(slot));
            QCOMPARE(seenRect(picture).size(), QSizeF(100, 100));
            QVERIFY(seen.contains(seenRect(picture)));
            if (i > 0) {
                auto *before = h.find<QQuickItem>(QStringLiteral("uidCard:%1").arg(applied[i - 1].section(u' ', 0, 0)));
                QVERIFY2(!before || shownRect(before).right() <= seen.left(),
                         qPrintable(QStringLiteral("card %1 over the one before").arg(slot)));
            }
            // The box shows that character's own picture as drawn at its size,
            // with nothing over it.
            QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
            QCOMPARE(drawnOver(picture), QString());
            const QImage want = pictures.render(
                rosterEntry(key)->iconimage.toString() + u'?' + h.shell->locale(), QSize(100, 100));
            const int apart = pixelsApart(h.window()->grabWindow(), seenRect(picture).toRect(), want);
            QVERIFY2(apart == 0, qPrintable(QStringLiteral("card %1: %2 pixels not %3's").arg(slot).arg(apart).arg(key)));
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
        NEED(button, h, QStringLiteral("uidImportButton"));
        NEED(hint, h, QStringLiteral("uidHint"));
        click(h, button);
        QVERIFY(need<QObject>(h, QStringLiteral("uidCard:0")));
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
        NEED(uidImportButton, h, QStringLiteral("uidImportButton"));
        click(h, uidImportButton);
        NEED(bar, h, QStringLiteral("snackText"));
        NEED(hint, h, QStringLiteral("uidHint"));
        QTRY_COMPARE(server.showcaseRequests(), 1);
        if (usableAt < kShowcaseSlots) {
            NEED(usable, h, QStringLiteral("uidCard:%1").arg(usableAt));
            QVERIFY(usable->isVisible());
            QTRY_VERIFY(hint->isVisible());
            // "Loading....." went with the answer, and no red bar came.
            QTRY_VERIFY(!bar->isVisible());
            QVERIFY(settle()); // a red bar queued behind would show by then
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
