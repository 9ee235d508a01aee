#include "pagecontroller.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "videopagemodel.h"
#include "websitelinks.h"

#include "core/config.h"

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
        QObject *tabs = nullptr;
        QTRY_VERIFY((tabs = h.find(QStringLiteral("websiteTabs"))));
        QCOMPARE(tabs->property("currentIndex").toInt(), 0);
        QCOMPARE(h.find(QStringLiteral("websiteTab0"))->property("text").toString(), QStringLiteral("Veyra Wiki"));
        QCOMPARE(h.find(QStringLiteral("websiteOpen0"))->property("text").toString(), QStringLiteral("Amber project"));
        QCOMPARE(h.find(QStringLiteral("websiteOpen1"))->property("text").toString(), appConfig().wishName);
        QMetaObject::invokeMethod(h.find(QStringLiteral("websiteOpen0")), "clicked");
        QMetaObject::invokeMethod(h.find(QStringLiteral("websiteOpen1")), "clicked");
        QCOMPARE(h.urls.opened, (QList<QUrl>{QUrl(appConfig().wikiUrl), QUrl(appConfig().wishUrl)}));
        // A picture that cannot be had still leaves its place and the button.
        QObject *picture = h.find(QStringLiteral("websitePicture0:image"));
        QVERIFY(picture);
        QTRY_COMPARE(picture->property("status").toInt(), 1); // the placeholder is ready
        QVERIFY_NO_QML_WARNINGS(h);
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

    void videoPageWithoutServerKeepsItsBusyCircle()
    {
        QmlHarness h;
        QVERIFY(h.load());
        h.page->drawerTap(QStringLiteral("page:VideoPage"));
        QObject *busy = nullptr;
        QTRY_VERIFY((busy = h.find(QStringLiteral("videoBusy"))));
        QVERIFY(busy->property("visible").toBool());
        QCOMPARE(h.find(QStringLiteral("videoPaging:label"))->property("text").toString(), QStringLiteral("1/1"));
        QVERIFY(!h.find(QStringLiteral("videoPaging:next"))->property("enabled").toBool());
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(OnlinePagesTest)
#include "onlinepages_test.moc"
