#include "appshell.h"
#include "assetimageprovider.h"
#include "core/config.h"
#include "core/data/roster.h"
#include "core/i18n/localization.h"
#include "core/theme/themetable.h"
#include "equipment/pictures/pictures.h"
#include "eventwaits.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#include <utility>

namespace {
// Opens the drawer and waits until it has slid all the way in. The style
// draws the drawer's ground through an effect layer, which the software
// renderer of these tests leaves out: the ground is drawn plain instead.
bool openDrawer(QmlHarness &h)
{
    auto *drawer = need<QObject>(h, QStringLiteral("drawer"));
    if (!drawer)
        return false;
    QMetaObject::invokeMethod(drawer, "open");
    // The slide takes more than Qt Test's default wait on a busy machine.
    if (!QTest::qWaitFor([&] { return drawer->property("opened").toBool() && drawer->property("position").toReal() == 1.0; },
                         kMadeWithinMs))
        return false;
    auto *ground = drawer->property("background").value<QQuickItem *>();
    return ground && ground->property("layer").value<QObject *>()->setProperty("enabled", false);
}

// The drawer's row of that key, scrolled into the list's view, once it stands still.
QQuickItem *rowInView(QmlHarness &h, const QString &key)
{
    auto *model = qobject_cast<KeyedListModel *>(h.page->drawer());
    auto *list = need(h, QStringLiteral("drawerList"));
    int index = -1;
    if (!model || !list || !QTest::qWaitFor([&] { return (index = model->indexOfKey(key)) >= 0; }))
        return nullptr;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4)); // ListView.Contain
    QQuickItem *row = nullptr;
    QRectF last;
    const bool still = QTest::qWaitFor([&] {
        row = h.find<QQuickItem>(QStringLiteral("drawer:") + key);
        if (!row || row->height() <= 0)
            return false;
        const QRectF now = shownRect(row);
        const bool same = now == last;
        last = now;
        return same;
    });
    return still ? row : nullptr;
}

// The window's pixels in `rect` once two frames in a row show the same
// (a picture still loading draws itself a moment later); a loaded machine
// may take seconds to get there.
QImage stillPixels(QmlHarness &h, const QRect &rect)
{
    QImage last = h.window()->grabWindow().copy(rect);
    QTest::qWaitFor([&] {
        QTest::qWait(25);
        QImage now = h.window()->grabWindow().copy(rect);
        return std::exchange(last, now) == now;
    }, 30000);
    return last;
}

// What is wrong with the drawer header's account picture once its frame is
// drawn: it must be the character's own picture in the page's language, as
// drawn at its own size and scaled into the 64 px square as the canvas
// scales it (unsmoothed), read inside the circle short of its smoothed rim,
// with nothing over it. Empty when it is so.
QString headerPictureFault(QmlHarness &h, const QString &character)
{
    QQuickItem *header = rowInView(h, QStringLiteral("header"));
    QQuickItem *avatar = header ? itemIn(header, QStringLiteral("drawerAvatar")) : nullptr;
    if (!avatar)
        return QStringLiteral("no header picture");
    const QString id = rosterEntry(character)->iconimage.toString() + u'?' + h.shell->locale();
    if (!QTest::qWaitFor([&] { return avatar->property("source").toString() == QStringLiteral("image://assets/") + id; }))
        return QStringLiteral("source %1, not %2").arg(avatar->property("source").toString(), id);
    const QRect circle = seenRect(avatar).toRect();
    if (circle.size() != QSize(64, 64))
        return QStringLiteral("seen %1x%2").arg(circle.width()).arg(circle.height());
    // Rows the list lays out anew after a jump may overlap the header until it settles.
    QString over;
    if (!QTest::qWaitFor([&] { return (over = drawnOver(avatar)).isEmpty(); }))
        return QStringLiteral("covered by ") + over;
    AssetImageProvider pictures(pictureFor);
    // Drawn on a thread of its own, as QML's image loader draws it: drawn on
    // this one, with the font engines the window's text had made, the
    // initials came out a shade apart now and then.
    QImage drawing;
    std::thread([&] { drawing = pictures.render(id, {}); }).join();
    QImage want(64, 64, QImage::Format_ARGB32);
    want.fill(Qt::transparent);
    {
        QPainter p(&want);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath inside;
        inside.addEllipse(QRectF(2, 2, 60, 60));
        p.setClipPath(inside);
        p.drawImage(QRectF(0, 0, 64, 64), drawing);
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (want.pixelColor(x, y).alpha() < 255)
                want.setPixelColor(x, y, Qt::transparent);
    int apart = -1;
    if (QTest::qWaitFor([&] { return (apart = pixelsApart(h.window()->grabWindow(), circle, want)) == 0; }))
        return {};
    return QStringLiteral("%1 pixels not %2's").arg(apart).arg(character);
}

// A colour with alpha as drawn on white (the drawer's ground).
QColor onWhite(const QColor &c)
{
    const auto mix = [&](int v) { return qRound(v * c.alphaF() + 255 * (1 - c.alphaF())); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// A copy of the app's language tables in which the Chinese and Japanese
// tables send the website entry to their own sites.
bool writeTablesWithOwnSites(const QString &dir, const QHash<QString, QString> &siteOf)
{
    for (const char *stem : {"en", "zh", "ja"}) {
        QFile in(QStringLiteral(":/Lumivane/assets/langs/%1.json").arg(QLatin1String(stem)));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QJsonObject table = QJsonDocument::fromJson(in.readAll()).object();
        if (siteOf.contains(QLatin1String(stem)))
            table.insert(appConfig().websiteUrl, siteOf.value(QLatin1String(stem)));
        QFile out(dir + QStringLiteral("/%1.json").arg(QLatin1String(stem)));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(table).toJson()) < 0)
            return false;
    }
    return true;
}
} // namespace

class DrawerTest : public QObject {
    Q_OBJECT
private slots:
    void tapCharacterRebuildsOnce()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QTRY_VERIFY(h.page->rebuildCount() > 0);
        QVERIFY(settle()); // the rebuilds under way counted
        const int before = h.page->rebuildCount();

        NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        NEED(entry, h, QStringLiteral("drawer:char:eula"));
        QTRY_VERIFY(entry->isVisible() && entry->mapToScene({0, 0}).x() >= 0);
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, entry->mapToScene({entry->width() / 2, entry->height() / 2}).toPoint());

        QTRY_COMPARE(h.page->state().currentcharacter, QStringLiteral("eula"));
        QCOMPARE(h.theme->themeId(), 5);
        NEED_AS(QObject, appBarVersion, h, QStringLiteral("appBarVersion"));
        QTRY_COMPARE(appBarVersion->property("text").toString(),
                     QStringLiteral("ver ") + h.shell->tr(QStringLiteral("eula")) + appConfig().version);
        QVERIFY(settle()); // a second rebuild would have run by now
        QCOMPARE(h.page->rebuildCount(), before + 1);
        QVERIFY(drawer->property("opened").toBool()); // stays open
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The header's account picture is the current character's own picture
    // cut to a circle, once it has loaded: on opening, and after each tap on
    // a character or a language while the drawer stays open (a picture that
    // has not loaded yet when the circle is next painted).
    void headerShowsTheCharactersPicture_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("taps"); // the drawer's entries tapped in turn while it is open
        QTest::newRow("en, yoimiya") << "en" << "yoimiya" << QStringList{};
        QTest::newRow("en, ganyu, then raiden") << "en" << "ganyu" << QStringList{"char:raiden"};
        QTest::newRow("en, diy, then each language")
            << "en" << "diy" << QStringList{"lang:ja", "lang:zh_CN", "lang:en"};
        QTest::newRow("ja, kokomi, then Chinese, xiao, Japanese")
            << "ja" << "kokomi" << QStringList{"lang:zh_CN", "char:xiao", "lang:ja"};
    }
    void headerShowsTheCharactersPicture()
    {
        QFETCH(QString, locale);
        QFETCH(QString, first);
        QFETCH(QStringList, taps);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        h.shell->setLocale(locale);
        h.page->selectcharacter(first);
        QTRY_COMPARE(h.page->state().currentcharacter, first);
        QVERIFY(openDrawer(h));
        QString fault = headerPictureFault(h, first);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (const QString &tap : taps) {
            QQuickItem *entry = rowInView(h, tap);
            QVERIFY(entry);
            clickCentre(h, entry);
            if (tap.startsWith(QLatin1String("char:")))
                QTRY_COMPARE(h.page->state().currentcharacter, tap.mid(5));
            else
                QTRY_COMPARE(h.shell->locale(), tap.mid(5));
            fault = headerPictureFault(h, h.page->state().currentcharacter);
            QVERIFY2(fault.isEmpty(), qPrintable(tap + QStringLiteral(": ") + fault));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A page opened from the open drawer lies above it and its back arrow
    // answers a click; back on the main screen the drawer is open again.
    void pageOpensOverTheDrawerAndBackShowsIt()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());

        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        NEED(stack, h, QStringLiteral("pageStack"));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(!drawer->property("visible").toBool()); // nothing of it over the page
        NEED(back, h, QStringLiteral("backButton"));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, back->mapToScene({back->width() / 2, back->height() / 2}).toPoint());

        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_VERIFY(drawer->property("opened").toBool());
        // The page behind it is dimmed as on a plain opening.
        auto *popupItem = drawer->property("contentItem").value<QQuickItem *>()->parentItem();
        int dimmers = 0;
        for (QQuickItem *sibling : popupItem->parentItem()->childItems())
            if (sibling != popupItem && sibling->isVisible() && sibling->width() == h.window()->width()) {
                ++dimmers;
                QTRY_COMPARE(sibling->opacity(), 1.0);
            }
        QCOMPARE(dimmers, 1);
        // Closed by the user, it stays closed across the next page.
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_VERIFY(!stack->property("busy").toBool());
        back = need(h, QStringLiteral("backButton"));
        QVERIFY(back);
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, back->mapToScene({back->width() / 2, back->height() / 2}).toPoint());
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(settle());
        QVERIFY(!drawer->property("visible").toBool());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void languageAndPages()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(QObject, drawerPopup, h, QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawerPopup, "open");
        h.page->drawerTap(QStringLiteral("lang:zh_CN"));
        QCOMPARE(h.localization->locale(), QStringLiteral("zh_CN"));
        QCOMPARE(h.prefs.values.value(QStringLiteral("locale")), QStringLiteral("zh_CN"));
        QTRY_VERIFY(h.find(QStringLiteral("drawer:page:VideoPage")) || h.page->drawer()->property("count").toInt() > 0);
        auto *drawer = qobject_cast<KeyedListModel *>(h.page->drawer());
        QTRY_VERIFY(drawer->indexOfKey(QStringLiteral("page:VideoPage")) >= 0);

        QSignalSpy pages(h.page.get(), &PageController::pageRequested);
        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        QCOMPARE(pages.count(), 1);
        QVERIFY(need<QObject>(h, QStringLiteral("revudAvidPage")));

        h.page->drawerTap(QStringLiteral("website"));
        QCOMPARE(h.urls.opened.size(), 1);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The version notice under "Official Website" stays inside the drawer on
    // a phone in every language, wrapping (and its row growing) where it is
    // long: an update waiting, a check that failed, or one still under way,
    // none of which passes for the latest version.
    void updateNoticeStaysInsideTheDrawer_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("notice"); // "update", "failed" or "checking"
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown"); // a text key, or the version
        for (const auto &[locale, tag] : {std::pair{"en", "en"}, {"zh_CN", "zh"}, {"ja", "ja"}}) {
            QTest::addRow("%s, update", tag) << QString::fromLatin1(locale) << "update" << 412 << QStringLiteral("2.10");
            QTest::addRow("%s, check failed", tag) << QString::fromLatin1(locale) << "failed" << 412
                                                   << QStringLiteral("Could not check for a newer version");
            for (int width : {412, 360})
                QTest::addRow("%s, checking, %d", tag, width) << QString::fromLatin1(locale) << "checking" << width
                                                             << QStringLiteral("Checking for a newer version…");
        }
    }
    void updateNoticeStaysInsideTheDrawer()
    {
        QFETCH(QString, locale);
        QFETCH(QString, notice);
        QFETCH(int, width);
        QFETCH(QString, shown);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, width == 360 ? 800 : 915));
        h.page->selectlanguage(locale);
        h.page->setState([notice](MyHomePageState &s) {
            s.serverversion = QStringLiteral("2.10");
            s.updateavailable = notice == u"update";
            s.versioncheckfailed = notice == u"failed";
            s.versionchecking = notice == u"checking";
        });
        if (notice != u"update") {
            const QString key = shown;
            shown = h.shell->tr(key);
            QVERIFY2(locale == QLatin1String("en") || shown != key, qPrintable(shown));
        }
        NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        NEED(subtitle, h, QStringLiteral("drawerSubtitle:website"));
        if (notice == u"update")
            QTRY_VERIFY2(subtitle->property("text").toString().contains(shown),
                         qPrintable(subtitle->property("text").toString()));
        else
            QTRY_COMPARE(subtitle->property("text").toString(), shown);
        QVERIFY(!subtitle->property("text").toString().contains(h.shell->tr(QStringLiteral("This is the latest version"))));
        NEED(row, h, QStringLiteral("drawer:website"));
        auto *panel = drawer->property("contentItem").value<QQuickItem *>()->parentItem();
        QVERIFY(panel);
        const QRectF inside = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        const QRectF drawn = subtitle->mapRectToScene(
            QRectF(0, 0, subtitle->property("contentWidth").toReal(), subtitle->property("contentHeight").toReal()));
        QVERIFY2(drawn.right() <= inside.right() - 8, qPrintable(QStringLiteral("%1 > %2").arg(drawn.right()).arg(inside.right())));
        const QRectF rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        QVERIFY2(rowRect.contains(drawn), qPrintable(locale));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Only entry rows answer a tap. A press on the header or a section
    // heading goes to no row and lights nothing under the finger, and its
    // release changes nothing; an entry's row takes the press and acts.
    void onlyEntryRowsTakeATap_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("effect"); // "" for none
        QTest::newRow("header") << "header" << "";
        QTest::newRow("character heading") << "section:character" << "";
        QTest::newRow("languages heading") << "section:languages" << "";
        QTest::newRow("settings heading") << "section:settings" << "";
        QTest::newRow("character entry") << "char:xiao" << "character";
        QTest::newRow("language entry") << "lang:ja" << "language";
        QTest::newRow("page entry") << "page:RevudAvidPage" << "page";
        QTest::newRow("website entry") << "website" << "website";
    }
    void onlyEntryRowsTakeATap()
    {
        QFETCH(QString, key);
        QFETCH(QString, effect);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        QVERIFY(openDrawer(h));
        QQuickItem *row = rowInView(h, key);
        QVERIFY(row);
        const QRect rect = shownRect(row).toAlignedRect().intersected(QRect(QPoint(0, 0), h.window()->size()));
        QVERIFY(rect.height() >= row->height() - 1); // wholly in sight
        const QImage before = stillPixels(h, rect);
        const QString character = h.page->state().currentcharacter;
        const int theme = h.theme->themeId();
        const int rebuilds = h.page->rebuildCount();
        NEED(stack, h, QStringLiteral("pageStack"));

        const QPoint at = rect.center();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, at);
        QTest::qWait(200); // a pressed row's ripple spreads
        const QImage pressed = h.window()->grabWindow().copy(rect);
        // What took the press: a row's tap area, or the list under it.
        QQuickItem *taker = h.window()->mouseGrabberItem();
        const QString took = taker ? taker->objectName() : QString();
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at);

        if (effect.isEmpty()) {
            QVERIFY2(!took.startsWith(QLatin1String("drawerTap:")), qPrintable(took));
            QVERIFY2(pressed == before, "the row lights up under the finger");
            QVERIFY(settle()); // what a tap would have set off has run
            QCOMPARE(h.page->state().currentcharacter, character);
            QCOMPARE(h.theme->themeId(), theme);
            QCOMPARE(h.localization->locale(), QStringLiteral("en"));
            QCOMPARE(h.page->rebuildCount(), rebuilds);
            QVERIFY(h.urls.opened.isEmpty());
            QCOMPARE(stack->property("depth").toInt(), 1);
            NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
            QVERIFY(drawer->property("opened").toBool());
        } else {
            QCOMPARE(took, QStringLiteral("drawerTap:") + key);
            if (effect == QLatin1String("character"))
                QTRY_COMPARE(h.page->state().currentcharacter, QStringLiteral("xiao"));
            else if (effect == QLatin1String("language"))
                QTRY_COMPARE(h.localization->locale(), QStringLiteral("ja"));
            else if (effect == QLatin1String("page"))
                QVERIFY(need<QObject>(h, QStringLiteral("revudAvidPage")));
            else
                QTRY_COMPARE(h.urls.opened, QList<QUrl>{QUrl(appConfig().websiteUrl)});
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The website entry opens the address the player's language table gives
    // for the website, its own where the table has one, tapped where it stands.
    void websiteEntryFollowsTheLanguageTable_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("address");
        QTest::newRow("en, no entry for it") << "en" << appConfig().websiteUrl;
        QTest::newRow("zh, its own site") << "zh_CN" << "https://zh.mirror.example/";
        QTest::newRow("ja, its own site") << "ja" << "https://ja.mirror.example/home";
    }
    void websiteEntryFollowsTheLanguageTable()
    {
        QFETCH(QString, locale);
        QFETCH(QString, address);
        QTemporaryDir tables;
        QVERIFY(tables.isValid());
        QVERIFY(writeTablesWithOwnSites(tables.path(), {{QStringLiteral("zh"), QStringLiteral("https://zh.mirror.example/")},
                                                        {QStringLiteral("ja"), QStringLiteral("https://ja.mirror.example/home")}}));
        QmlHarness h(Platform::Linux, tables.path());
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        h.shell->setLocale(locale);
        QVERIFY(openDrawer(h));
        QQuickItem *row = rowInView(h, QStringLiteral("website"));
        QVERIFY(row);
        QTRY_COMPARE(textOf(h, QStringLiteral("drawerTitle:website")), h.localization->tr(QStringLiteral("Official Website")));
        clickCentre(h, row);
        QTRY_COMPARE(h.urls.opened, QList<QUrl>{QUrl(address)});
        QVERIFY_NO_QML_WARNINGS(h);
    }
    // Every row of the open drawer as drawn, held against the row the page
    // publishes: the rows stand one below the other in order across the
    // drawer's width, each at the height of its kind. The header, on the
    // theme's fill, shows the character's picture cut to a circle with its
    // name and English name below it; a heading its bold title on grey; an
    // entry its icon or picture before its title, and under the website
    // entry the version notice, red when an update waits.
    void drawnRowsAreThePublishedRows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("ios");
        QTest::newRow("en 412, latest") << "en" << 412 << false << false;
        QTest::newRow("ja 360, update, iOS") << "ja" << 360 << true << true;
        QTest::newRow("zh 1920, update") << "zh_CN" << 1920 << true << false;
    }
    void drawnRowsAreThePublishedRows()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, update);
        QFETCH(bool, ios);
        QmlHarness h(ios ? Platform::IOS : Platform::Linux);
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, width, width > 1000 ? 1080 : 800));
        h.shell->setLocale(locale);
        h.page->selectcharacter(QStringLiteral("yoimiya"));
        h.page->setState([update](MyHomePageState &s) {
            s.serverversion = QStringLiteral("3.04");
            s.updateavailable = update;
        });
        QTRY_COMPARE(h.page->state().currentcharacter, QStringLiteral("yoimiya"));
        QVERIFY(openDrawer(h));
        auto *model = qobject_cast<KeyedListModel *>(h.page->drawer());
        QTRY_VERIFY(model->indexOfKey(QStringLiteral("section:settings")) >= 0);
        NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
        auto *panel = drawer->property("contentItem").value<QQuickItem *>()->parentItem();
        const QRectF inside = shownRect(panel);
        QVERIFY(inside.width() > 200 && inside.left() == 0);
        const QColor fill = h.shell->themeFill(), onFill = h.shell->onThemeFill();

        QStringList faults;
        const auto fault = [&](const QString &key, const QString &what) { faults.append(key + u' ' + what); };
        // What is read from the frame is the item's own: nothing is drawn over it.
        const auto uncovered = [&](const QQuickItem *item) {
            if (const QString over = drawnOver(item); !over.isEmpty())
                fault(item->objectName(), QStringLiteral("covered by ") + over);
        };
        QQuickItem *previous = nullptr;
        for (int i = 0; i < model->count(); ++i) {
            const QString key = model->get(i, QStringLiteral("key")).toString();
            const QString kind = model->get(i, QStringLiteral("kind")).toString();
            const QString title = model->get(i, QStringLiteral("title")).toString();
            const QString subtitle = model->get(i, QStringLiteral("subtitle")).toString();
            QQuickItem *row = rowInView(h, key);
            if (!row) {
                fault(key, QStringLiteral("not drawn"));
                continue;
            }
            const QRectF at = shownRect(row);
            const QImage frame = h.window()->grabWindow();
            const auto pixel = [&](double x, double y) { return frame.pixelColor(row->mapToScene({x, y}).toPoint()); };
            if (at.left() != inside.left() || at.width() != inside.width())
                fault(key, QStringLiteral("spans %1..%2 of a drawer %3..%4").arg(at.left()).arg(at.right())
                               .arg(inside.left()).arg(inside.right()));
            if (previous && std::abs(row->y() - (previous->y() + previous->height())) > 0.5)
                fault(key, QStringLiteral("does not stand right below %1").arg(previous->objectName()));
            previous = row;
            const auto named = [&](const QString &name) { return itemIn(row, name + key); };

            if (kind == QLatin1String("header")) {
                if (row->height() != 150)
                    fault(key, QStringLiteral("%1 high").arg(row->height()));
                if (pixel(row->width() - 8, 8) != fill)
                    fault(key, QStringLiteral("ground %1, theme %2").arg(pixel(row->width() - 8, 8).name(), fill.name()));
                QQuickItem *avatar = itemIn(row, QStringLiteral("drawerAvatar"));
                QQuickItem *name = itemIn(row, QStringLiteral("drawerHeaderName"));
                QQuickItem *english = itemIn(row, QStringLiteral("drawerHeaderSubtitle"));
                if (!avatar || !name || !english) {
                    fault(key, QStringLiteral("missing its picture or texts"));
                    continue;
                }
                for (QQuickItem *read : {avatar, name, english})
                    uncovered(read);
                // The picture fills its circle; its square's corners keep the fill.
                const QRectF a = avatar->mapRectToItem(row, QRectF(0, 0, avatar->width(), avatar->height()));
                if (a.width() != 64 || a.height() != 64 || !QRectF(0, 0, row->width(), row->height()).contains(a))
                    fault(key, QStringLiteral("picture %1x%2 at %3,%4").arg(a.width()).arg(a.height()).arg(a.x()).arg(a.y()));
                if (pixel(a.center().x(), a.center().y()) == fill)
                    fault(key, QStringLiteral("no picture drawn"));
                if (pixel(a.left() + 3, a.top() + 3) != fill || pixel(a.right() - 3, a.bottom() - 3) != fill)
                    fault(key, QStringLiteral("picture not cut to a circle"));
                if (name->property("text").toString() != title || english->property("text").toString() != subtitle)
                    fault(key, QStringLiteral("names \"%1\" / \"%2\", published \"%3\" / \"%4\"")
                                   .arg(name->property("text").toString(), english->property("text").toString(), title, subtitle));
                if (!name->property("font").value<QFont>().bold())
                    fault(key, QStringLiteral("name not bold"));
                const QRectF nameInk = inkRect(name), englishInk = inkRect(english), picture = shownRect(avatar);
                if (nameInk.top() < picture.bottom() || englishInk.top() < nameInk.bottom() || englishInk.bottom() > at.bottom()
                    || nameInk.left() != picture.left() || englishInk.left() != picture.left())
                    fault(key, QStringLiteral("names not below the picture, one above the other, inside the header"));
                for (QQuickItem *text : {name, english})
                    if (!showsColour(frame, inkRect(text), onFill))
                        fault(text->objectName(), QStringLiteral("no ink of %1").arg(onFill.name()));
            } else if (kind == QLatin1String("section")) {
                if (row->height() != 32)
                    fault(key, QStringLiteral("%1 high").arg(row->height()));
                if (pixel(row->width() - 4, 4) != QColor(QStringLiteral("#BDBDBD")))
                    fault(key, QStringLiteral("ground %1").arg(pixel(row->width() - 4, 4).name()));
                QQuickItem *label = named(QStringLiteral("drawerSectionTitle:"));
                if (!label || label->property("text").toString() != title) {
                    fault(key, QStringLiteral("title not \"%1\"").arg(title));
                    continue;
                }
                uncovered(label);
                const QRectF ink = inkRect(label);
                if (!at.contains(ink) || std::abs(ink.center().y() - at.center().y()) > 1 || ink.left() < at.left() + 8)
                    fault(key, QStringLiteral("title not inside the row, centred"));
                if (!label->property("font").value<QFont>().bold())
                    fault(key, QStringLiteral("title not bold"));
            } else {
                QQuickItem *label = named(QStringLiteral("drawerTitle:"));
                QQuickItem *notice = named(QStringLiteral("drawerSubtitle:"));
                QQuickItem *icon = named(QStringLiteral("drawerIcon:"));
                QQuickItem *picture = named(QStringLiteral("drawerPicture:"));
                if (!label || !notice || !icon || !picture) {
                    fault(key, QStringLiteral("missing its title, notice, icon or picture"));
                    continue;
                }
                if (subtitle.isEmpty() ? row->height() != 48 : row->height() < 60)
                    fault(key, QStringLiteral("%1 high").arg(row->height()));
                const QRectF ink = inkRect(label);
                if (label->property("text").toString() != title || !label->isVisible())
                    fault(key, QStringLiteral("title \"%1\", published \"%2\"").arg(label->property("text").toString(), title));
                if (!at.adjusted(8, 4, -8, -4).contains(ink))
                    fault(key, QStringLiteral("title not inside the row"));
                if (!showsColour(frame, ink, onWhite(label->property("color").value<QColor>())))
                    fault(key, QStringLiteral("title not drawn"));
                const bool noticeShown = notice->isVisible() && notice->height() > 0;
                if (noticeShown != !subtitle.isEmpty())
                    fault(key, QStringLiteral("notice shown: %1, published \"%2\"").arg(noticeShown).arg(subtitle));
                if (noticeShown) {
                    const QRectF noticeInk = inkRect(notice);
                    const QColor want = model->get(i, QStringLiteral("alert")).toBool() ? QColor(QStringLiteral("#F44336"))
                                                                                        : onWhite(label->property("color").value<QColor>());
                    if (notice->property("text").toString() != subtitle)
                        fault(key, QStringLiteral("notice \"%1\", published \"%2\"").arg(notice->property("text").toString(), subtitle));
                    if (noticeInk.top() < ink.bottom() || !at.adjusted(8, 4, -8, -4).contains(noticeInk))
                        fault(key, QStringLiteral("notice not below the title inside the row"));
                    if (!showsColour(frame, noticeInk, want))
                        fault(key, QStringLiteral("notice not in %1").arg(want.name()));
                    if (notice->property("font").value<QFont>().pixelSize() != 12)
                        fault(key, QStringLiteral("notice not 12 px"));
                }
                // An icon, or a character's picture, before the title, centred in the row.
                const QString symbol = model->get(i, QStringLiteral("symbol")).toString();
                const bool character = kind == QLatin1String("character");
                QQuickItem *mark = character ? picture : icon;
                for (QQuickItem *other : {character ? icon : picture, symbol.isEmpty() ? icon : nullptr})
                    if (other && other->isVisible() && other->width() > 0)
                        fault(other->objectName(), QStringLiteral("shown"));
                uncovered(label);
                if (noticeShown)
                    uncovered(notice);
                if (!character && symbol.isEmpty())
                    continue;
                uncovered(mark);
                const QRectF m = shownRect(mark);
                if (!mark->isVisible() || m.width() != 32 || m.height() < 24 || m.height() > 32 || !at.contains(m)
                    || m.right() > ink.left() || std::abs(m.center().y() - at.center().y()) > 1)
                    fault(mark->objectName(), QStringLiteral("%1x%2 at %3,%4 in the row %5,%6")
                                                  .arg(m.width()).arg(m.height()).arg(m.x()).arg(m.y()).arg(at.x()).arg(at.y()));
                if (character) {
                    const QString source = picture->property("source").toString();
                    const QString want = QStringLiteral("image://assets/") + model->get(i, QStringLiteral("icon")).toString() + u'?';
                    if (!source.startsWith(want))
                        fault(key, QStringLiteral("picture %1, published %2").arg(source, want));
                    int drawn = 0;
                    for (int y = int(m.top()); y < int(m.bottom()); ++y)
                        for (int x = int(m.left()); x < int(m.right()); ++x)
                            drawn += frame.pixelColor(x, y) != QColor(Qt::white);
                    if (drawn < 32 * 32 / 4)
                        fault(key, QStringLiteral("picture not drawn (%1 pixels)").arg(drawn));
                } else if (icon->property("name").toString() != symbol || !showsColour(frame, m, QColor(0x60, 0x60, 0x60), 0x40)) {
                    fault(key, QStringLiteral("icon %1 not drawn, published %2").arg(icon->property("name").toString(), symbol));
                }
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(DrawerTest)
#include "drawer_test.moc"
