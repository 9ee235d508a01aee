#include "appshell.h"
#include "eventwaits.h"
#include "online/appwidget/appwidget.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include "core/config.h"

#include <QQuickItem>
#include <QTest>

namespace {
int depth(const QmlHarness &h)
{
    auto *stack = need<QObject>(h, QStringLiteral("pageStack"));
    return stack ? stack->property("depth").toInt() : -1;
}

void click(QmlHarness &h, const QString &objectName)
{
    NEED(item, h, objectName);
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

QString bullets(int n)
{
    return QString(n, QChar(0x2022));
}

// Opens a drawer page and waits until it has slid in.
bool openPage(QmlHarness &h, const QString &page)
{
    h.page->drawerTap(QStringLiteral("page:") + page);
    auto *stack = need<QObject>(h, QStringLiteral("pageStack"));
    return stack && QTest::qWaitFor([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); });
}

// Opens the set-up page from the drawer and waits for the stored values.
QQuickItem *openSetupPage(QmlHarness &h)
{
    if (!openPage(h, QStringLiteral("AppWidgetPage")))
        return nullptr;
    QQuickItem *save = nullptr;
    const bool loaded = QTest::qWaitFor([&] {
        save = h.find<QQuickItem>(QStringLiteral("saveButton"));
        return save && save->isEnabled();
    });
    return loaded ? save : nullptr;
}
} // namespace

// The launcher-icon page and the home-screen panel set-up page, drawn by the
// real QML, with a recording native channel and an in-memory keychain.
class AppWidgetPageTest : public QObject {
    Q_OBJECT

private slots:
    void iosSaveStoresSendsAndCloses()
    {
        QmlHarness h(Platform::IOS);
        h.prefs.setValue(kServerKey, QStringLiteral("3"));
        h.credentials.values.insert(kCookieKey, QStringLiteral("abc"));
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openSetupPage(h));
        QCOMPARE(depth(h), 2);
        NEED_AS(QObject, regionButton, h, QStringLiteral("regionButton"));
        QCOMPARE(regionButton->property("text").toString(), QStringLiteral("Euro"));
        NEED(input, h, QStringLiteral("cookieInput"));
        QCOMPARE(input->property("text").toString(), bullets(3));

        input->forceActiveFocus();
        QTest::keyClick(h.window(), Qt::Key_End, Qt::ControlModifier);
        for (char c : {'x', ';', 'y'})
            QTest::keyClick(h.window(), c);
        QCOMPARE(input->property("text").toString(), bullets(6));
        // Neither cut nor copy: select all, then cut, leaves every character.
        QTest::keyClick(h.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(h.window(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(input->property("text").toString(), bullets(6));
        QTest::keyClick(h.window(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(h.window(), Qt::Key_Backspace);
        QCOMPARE(input->property("text").toString(), bullets(5));

        click(h, QStringLiteral("saveButton"));
        QTRY_COMPARE(depth(h), 1);
        QCOMPARE(h.credentials.values.value(kCookieKey), QStringLiteral("abcx;"));
        QCOMPARE(h.prefs.value(kServerKey), std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(h.channel.calls, (QList<QStringList>{
                                      {kAppWidgetChannel, QStringLiteral("setAppWidgetCookie"), QStringLiteral("abcx;")},
                                      {kAppWidgetChannel, QStringLiteral("setAppWidgetServer"), QStringLiteral("os_euro")}}));
        QVERIFY(!h.prefs.value(kCookieKey));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void desktopSaveStoresAndStays()
    {
        QmlHarness h(Platform::Linux);
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openSetupPage(h));
        NEED_AS(QObject, regionButton, h, QStringLiteral("regionButton"));
        QCOMPARE(regionButton->property("text").toString(), QStringLiteral("CN"));
        NEED_AS(QObject, cookieInput, h, QStringLiteral("cookieInput"));
        QCOMPARE(cookieInput->property("text").toString(), QString());
        NEED(noKeychainNote, h, QStringLiteral("noKeychainNote"));
        QVERIFY(!noKeychainNote->isVisible()); // the keychain answered
        click(h, QStringLiteral("saveButton"));
        QTRY_COMPARE(h.credentials.values.value(kCookieKey, QStringLiteral("unset")), QString());
        QCOMPARE(h.prefs.value(kServerKey), std::optional<QString>(QStringLiteral("0")));
        QVERIFY(settle());
        QCOMPARE(depth(h), 2);
        QVERIFY(h.channel.calls.isEmpty());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The wheel opens on its first row whatever is chosen; each row that
    // comes to the middle is chosen at once; back stores nothing.
    void regionWheel()
    {
        QmlHarness h(Platform::IOS);
        h.prefs.setValue(kServerKey, QStringLiteral("4"));
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openSetupPage(h));
        NEED_AS(QObject, button, h, QStringLiteral("regionButton"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("USA"));

        click(h, QStringLiteral("regionButton"));
        NEED_AS(QObject, picker, h, QStringLiteral("regionPicker"));
        QTRY_VERIFY(picker->property("opened").toBool());
        NEED_AS(QObject, wheel, h, QStringLiteral("regionWheel"));
        QCOMPARE(wheel->property("currentIndex").toInt(), 0);
        QCOMPARE(button->property("text").toString(), QStringLiteral("USA"));
        for (int row : {1, 2, 5}) {
            wheel->setProperty("currentIndex", row);
            QCOMPARE(button->property("text").toString(), QStringLiteral("%1").arg(ServerRegionList[size_t(row)].regionlabel));
        }
        // A tap above the popup closes it.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(10, 80));
        QTRY_VERIFY(!picker->property("visible").toBool());
        QCOMPARE(button->property("text").toString(), QStringLiteral("CHT"));

        // Opened again: back on the first row, and "CHT" stays until it turns.
        click(h, QStringLiteral("regionButton"));
        QTRY_VERIFY(picker->property("opened").toBool());
        QCOMPARE(wheel->property("currentIndex").toInt(), 0);
        QCOMPARE(button->property("text").toString(), QStringLiteral("CHT"));
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("visible").toBool());

        click(h, QStringLiteral("backButton"));
        QTRY_COMPARE(depth(h), 1);
        QCOMPARE(h.prefs.value(kServerKey), std::optional<QString>(QStringLiteral("4")));
        QVERIFY(h.channel.calls.isEmpty());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Whatever the window's height, one row stands in the wheel's middle, and
    // it is the chosen region: what is drawn at the centre is its label, at
    // its full size, between whole rows (none cut by the wheel's edges).
    void theChosenRowStandsInTheMiddle_data()
    {
        QTest::addColumn<int>("height");
        for (int height : {700, 800, 915, 1080, 1400})
            QTest::addRow("%d high", height) << height;
    }
    void theChosenRowStandsInTheMiddle()
    {
        QFETCH(int, height);
        QmlHarness h(Platform::IOS);
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, height));
        QVERIFY(openSetupPage(h));
        click(h, QStringLiteral("regionButton"));
        NEED_AS(QObject, picker, h, QStringLiteral("regionPicker"));
        QTRY_VERIFY(picker->property("opened").toBool());
        NEED(wheel, h, QStringLiteral("regionWheel"));
        const int rows = wheel->property("visibleItemCount").toInt();
        QVERIFY2(rows >= 1, qPrintable(QString::number(rows)));
        const QRectF frame = shownRect(wheel);
        // As many rows as the popup holds: none spills over the page above
        // it or past the window's foot.
        auto *popupItem = wheel->parentItem() ? wheel->parentItem()->parentItem() : nullptr;
        QVERIFY(popupItem);
        QVERIFY2(shownRect(popupItem).contains(frame),
                 qPrintable(QStringLiteral("%1 rows, %2..%3 in a popup %4..%5").arg(rows).arg(frame.top()).arg(frame.bottom())
                                .arg(shownRect(popupItem).top()).arg(shownRect(popupItem).bottom())));
        const QPointF middle = frame.center();
        const double rowHeight = frame.height() / rows;
        const int count = wheel->property("count").toInt();
        for (int chosen : {0, 1, count - 1}) {
            wheel->setProperty("currentIndex", chosen);
            NEED(row, wheel, QStringLiteral("regionRow%1").arg(chosen));
            // The wheel has come to rest with it in the middle.
            const auto centreY = [](QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).y(); };
            QTRY_COMPARE(centreY(row), middle.y());
            // What is drawn there is that row's label, at its full size, and
            // no other row reaches into the middle row's band. The other rows
            // are laid out over some frames after the chosen one comes to
            // rest (a loaded machine shows the gap), so their places are
            // waited for, not read once.
            QCOMPARE(row->property("text").toString(), ServerRegionList[size_t(chosen)].regionlabel.toString());
            QTRY_COMPARE(row->scale(), 1.3);
            const QRectF band(frame.left(), middle.y() - rowHeight / 2, frame.width(), rowHeight);
            const auto misplaced = [&]() -> QString {
                for (int other = 0; other < count; ++other) {
                    QQuickItem *o = itemIn(wheel, QStringLiteral("regionRow%1").arg(other));
                    if (!o || other == chosen || !o->isVisible() || o->opacity() <= 0)
                        continue;
                    // Its band as laid out, before the scale that brings it nearer.
                    const QRectF placed = QRectF(QPointF(frame.left(), centreY(o) - rowHeight / 2), QSizeF(frame.width(), rowHeight));
                    if (placed.intersects(band.adjusted(0, 1, 0, -1)))
                        return QStringLiteral("row %1 over the middle at %2").arg(other).arg(centreY(o));
                    if (placed.intersects(frame.adjusted(0, 1, 0, -1)) && !frame.contains(placed))
                        return QStringLiteral("row %1 cut by the wheel's edge: %2..%3 in %4..%5")
                            .arg(other).arg(placed.top()).arg(placed.bottom()).arg(frame.top()).arg(frame.bottom());
                }
                return {};
            };
            QString fault;
            QTRY_VERIFY2_WITH_TIMEOUT((fault = misplaced()).isEmpty(), qPrintable(fault), LUMIVANE_TRY_MS);
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void helpButtonOpensTheCookiePage()
    {
        QmlHarness h(Platform::IOS);
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openSetupPage(h));
        click(h, QStringLiteral("helpButton"));
        QCOMPARE(h.urls.opened, QList<QUrl>{QUrl(appConfig().websiteUrl + QStringLiteral("/cookie.html"))});
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A keychain that cannot be reached (no D-Bus session, no Secret
    // Service): the page keeps its first values, nothing is moved or lost,
    // and a line says in the chosen language why the cookie is not kept. The
    // field still takes a cookie for the time the page is open.
    void unreachableKeychainSaysSo_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh_CN";
        QTest::newRow("ja") << "ja";
    }
    void unreachableKeychainSaysSo()
    {
        QFETCH(QString, locale);
        QmlHarness h(Platform::IOS);
        h.credentials.readError = QStringLiteral("No D-Bus session");
        h.credentials.writeError = QStringLiteral("No D-Bus session");
        h.prefs.setValue(kServerKey, QStringLiteral("2"));
        h.prefs.setValue(kCookieKey, QStringLiteral("plain"));
        QVERIFY(h.load(false));
        h.shell->setLocale(locale);
        QVERIFY(openSetupPage(h));
        NEED_AS(QObject, regionButton, h, QStringLiteral("regionButton"));
        QCOMPARE(regionButton->property("text").toString(), QStringLiteral("CN"));
        NEED(input, h, QStringLiteral("cookieInput"));
        QCOMPARE(input->property("text").toString(), QString());
        QCOMPARE(h.prefs.value(kCookieKey), std::optional<QString>(QStringLiteral("plain")));

        NEED(note, h, QStringLiteral("noKeychainNote"));
        QVERIFY(note->isVisible());
        const QString key = QStringLiteral("The cookie cannot be read or saved here: this device has no keychain to "
                                           "keep it in. What you type stays only while this page is open.");
        QCOMPARE(note->property("text").toString(), h.shell->tr(key));
        if (locale != QLatin1String("en"))
            QVERIFY(note->property("text").toString() != key);
        // On a phone it wraps within the page, not past its edge.
        QVERIFY(resizePage(h, 360, 800));
        QTRY_VERIFY(note->property("contentWidth").toDouble() <= note->width());
        QVERIFY(note->mapToScene(QPointF(note->width(), 0)).x() <= 360);

        input->forceActiveFocus();
        for (char c : {'k', '=', 'v'})
            QTest::keyClick(h.window(), c);
        QCOMPARE(input->property("text").toString(), bullets(3));
        // A save cannot keep it: nothing is sent and the page stays.
        click(h, QStringLiteral("saveButton"));
        QVERIFY(settle());
        QCOMPARE(depth(h), 2);
        QVERIFY(h.channel.calls.isEmpty());
        QCOMPARE(h.prefs.value(kCookieKey), std::optional<QString>(QStringLiteral("plain")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void iconGridSendsTheTappedIcon()
    {
        QmlHarness h(Platform::IOS);
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(openPage(h, QStringLiteral("AppIconPage")));
        QVERIFY(need<QObject>(h, QStringLiteral("appIcon2")));
        NEED_AS(QObject, appIconPage, h, QStringLiteral("appIconPage"));
        QCOMPARE(appIconPage->property("pageTitle").toString(), QStringLiteral("App Icon"));
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            NEED_AS(QObject, icon, h, QStringLiteral("appIcon%1").arg(i));
            names << icon->property("iconName").toString();
        }
        QCOMPARE(names, (QStringList{QStringLiteral("icon1"), QStringLiteral("icon2"), QStringLiteral("icon3")}));
        QVERIFY(!h.find(QStringLiteral("appIcon3")));
        // Two columns: icon3 starts the second row under icon1.
        NEED(first, h, QStringLiteral("appIcon0"));
        NEED(second, h, QStringLiteral("appIcon1"));
        NEED(third, h, QStringLiteral("appIcon2"));
        QCOMPARE(first->mapToScene({}).y(), second->mapToScene({}).y());
        QCOMPARE(third->mapToScene({}).x(), first->mapToScene({}).x());
        QCOMPARE(first->width(), first->height());

        click(h, QStringLiteral("appIcon1"));
        click(h, QStringLiteral("appIcon1"));
        const QStringList call{QStringLiteral("appIconChannel"), QStringLiteral("changeIcon"), QStringLiteral("icon2")};
        QCOMPARE(h.channel.calls, (QList<QStringList>{call, call}));
        QCOMPARE(depth(h), 2);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(AppWidgetPageTest)
#include "appwidgetpage_test.moc"
