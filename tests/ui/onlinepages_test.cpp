#include "netimageprovider.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "videopagemodel.h"
#include "websitelinks.h"

#include "core/config.h"

#include <QFont>
#include <QQuickItem>
#include <QTest>

// The fan-site links page and the video page's links, without a server.
class OnlinePagesTest : public QObject {
    Q_OBJECT

private slots:
    void linksPageOpensTheConfiguredSites()
    {
        QmlHarness h;
        QVERIFY(h.load());
        h.page->drawerTap(QStringLiteral("page:WebsitePage"));
        NEED_AS(QObject, tabs, h, QStringLiteral("websiteTabs"));
        QCOMPARE(tabs->property("currentIndex").toInt(), 0);
        NEED_AS(QObject, websiteTab0, h, QStringLiteral("websiteTab0"));
        QCOMPARE(websiteTab0->property("text").toString(), QStringLiteral("Veyra Wiki"));
        NEED_AS(QObject, websiteOpen0, h, QStringLiteral("websiteOpen0"));
        QCOMPARE(websiteOpen0->property("text").toString(), QStringLiteral("Amber project"));
        NEED_AS(QObject, websiteOpen1, h, QStringLiteral("websiteOpen1"));
        QCOMPARE(websiteOpen1->property("text").toString(), appConfig().wishName);
        NEED_AS(QObject, websiteOpen02, h, QStringLiteral("websiteOpen0"));
        QMetaObject::invokeMethod(websiteOpen02, "clicked");
        NEED_AS(QObject, websiteOpen12, h, QStringLiteral("websiteOpen1"));
        QMetaObject::invokeMethod(websiteOpen12, "clicked");
        QCOMPARE(h.urls.opened, (QList<QUrl>{QUrl(appConfig().wikiUrl), QUrl(appConfig().wishUrl)}));
        // A picture that cannot be had still leaves its place and the button.
        NEED_AS(QObject, picture, h, QStringLiteral("websitePicture0:image"));
        QTRY_COMPARE(picture->property("status").toInt(), 1); // the placeholder is ready
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a phone: the labels as written (the style's capitals off), the
    // buttons within the window, and no box where a picture loads or failed
    // (the test has no network, so both pictures go from loading to failed).
    void linksPageOnAPhone()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.page->drawerTap(QStringLiteral("page:WebsitePage"));
        NEED(button, h, QStringLiteral("websiteOpen0"));
        const auto boxShown = [&](int tab) {
            auto *box = h.find<QQuickItem>(QStringLiteral("websitePicture%1:box").arg(tab));
            return box && box->isVisible();
        };
        QVERIFY(!boxShown(0) && !boxShown(1));
        for (const QString &name : {QStringLiteral("websiteTab0"), QStringLiteral("websiteTab1"),
                                    QStringLiteral("websiteOpen0"), QStringLiteral("websiteOpen1")}) {
            NEED_AS(QObject, o, h, name);
            QCOMPARE(o->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        }
        QCOMPARE(textOf(h, QStringLiteral("websiteTab1")), QStringLiteral("Wish Counter"));
        QCOMPARE(textOf(h, QStringLiteral("websiteOpen0")), QStringLiteral("Amber project"));
        // Once the page has slid in.
        const auto right = [&] { return button->mapToScene(QPointF(button->width(), 0)).x(); };
        QTRY_VERIFY2(button->mapToScene(QPointF(0, 0)).x() >= 0 && right() <= 412, qPrintable(QString::number(right())));
        // Failed: still nothing drawn around the place, which keeps its room.
        for (int tab : {0, 1}) {
            NEED_AS(QObject, image, h, QStringLiteral("websitePicture%1:image").arg(tab));
            QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, LUMIVANE_TRY_MS);
            QVERIFY(!boxShown(tab));
        }
        NEED(websitePicture0, h, QStringLiteral("websitePicture0"));
        QVERIFY(websitePicture0->height() > 0);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The tab indicator is drawn in the colour of the page under the bar:
    // the bar casts a shadow over the page, so the indicator of the selected
    // tab shows against it rather than melting into the page.
    void selectedTabStandsOutOverThePage()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.page->drawerTap(QStringLiteral("page:WebsitePage"));
        NEED(tabs, h, QStringLiteral("websiteTabs"));
        NEED(shadow, h, QStringLiteral("websiteTabsShadow"));
        QVERIFY(shadow->isVisible());
        const qreal barBottom = tabs->mapToScene(QPointF(0, tabs->height())).y();
        qreal shadowBottom = 0;
        for (QQuickItem *part : shadow->childItems())
            if (part->isVisible())
                shadowBottom = std::max(shadowBottom, part->mapToScene(QPointF(0, part->height())).y());
        QVERIFY2(shadowBottom >= barBottom + 1, qPrintable(QStringLiteral("%1 %2").arg(shadowBottom).arg(barBottom)));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A picture that cannot be had: grey for the video cards, clear where
    // its place is to show nothing.
    void pictureThatCannotBeHad_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("placeholder") << "" << QColor(0xEE, 0xEE, 0xEE);
        QTest::newRow("bare") << "bare/" << QColor(Qt::transparent);
    }
    void pictureThatCannotBeHad()
    {
        QFETCH(QString, prefix);
        QFETCH(QColor, colour);
        NetImageProvider provider;
        QSize size;
        const QImage image = provider.requestImage(
            prefix + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("file:///etc/passwd"))), &size, {});
        QCOMPARE(size, QSize(320, 180));
        QCOMPARE(image.pixelColor(160, 90).rgba(), colour.rgba());
        QCOMPARE(image.pixelColor(0, 0).alpha(), colour.alpha());
    }

    void pictureWidths_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<double>("windowHeight");
        QTest::addColumn<double>("panelWidth");
        QTest::addColumn<double>("width");
        QTest::newRow("first: height - 100") << 0 << 915.0 << 1000.0 << 815.0;
        QTest::newRow("second: half the height") << 1 << 915.0 << 1000.0 << 457.5;
        QTest::newRow("narrow panel") << 0 << 1080.0 << 412.0 << 412.0;
        QTest::newRow("window of 100") << 0 << 100.0 << 412.0 << 0.0;
        QTest::newRow("window under 100") << 0 << 60.0 << 412.0 << 0.0;
    }
    void pictureWidths()
    {
        QFETCH(int, tab);
        QFETCH(double, windowHeight);
        QFETCH(double, panelWidth);
        QFETCH(double, width);
        QCOMPARE(WebsiteLinks::pictureWidth(tab, windowHeight, panelWidth), width);
    }

    void videoLinksOpenOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://video.example/watch/1" << true;
        QTest::newRow("http") << "http://video.example/watch/1" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void videoLinksOpenOnlyWebAddresses()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QmlHarness h;
        VideoPageModel videos;
        videos.openLink(link);
        QCOMPARE(h.urls.opened.size(), opened ? 1 : 0);
    }
};

LUMIVANE_TEST(OnlinePagesTest)
#include "onlinepages_test.moc"
