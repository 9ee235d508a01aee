/*
 * Drives UniLinks with a FakeDeepLinks source that stands in for the platform and counts how often
 * the open callback runs. initUniLinks() asks the source for the launch link and, once that
 * question has ended, with an answer or a failure, listens for links that arrive later. The answer
 * comes through the event loop, so the tests wait for subscribed() before they emit a link or
 * judge the count. On platforms other than iOS nothing is asked and nothing is heard.
 */
#include "eventwaits.h"
#include "fakedeeplinks.h"
#include "main_screen/lifecycle/unilinks.h"
#include "testregistry.h"

#include <QTest>

// Platform must be a known metatype before a data column can hold it or QFETCH can read it back.
Q_DECLARE_METATYPE(Platform)

class UniLinksTest : public QObject {
    Q_OBJECT
private:
    // Both link tests share these rows, so a launch link and a later link are held to the same
    // rule: the whole string must match exactly. opened is the number of opens one delivery
    // causes, 1 for the match and 0 otherwise.
    static void linkTable()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("opened");
        QTest::newRow("exact") << "tarnwick://widget/open" << 1;
        QTest::newRow("trailing slash") << "tarnwick://widget/open/" << 0;
        QTest::newRow("query") << "tarnwick://widget/open?x=1" << 0;
        QTest::newRow("fragment") << "tarnwick://widget/open#top" << 0;
        QTest::newRow("other path") << "tarnwick://widget/close" << 0;
        QTest::newRow("other case") << "Tarnwick://widget/open" << 0;
        QTest::newRow("surrounding space") << " tarnwick://widget/open" << 0;
        QTest::newRow("web address") << "https://lumivane.example/widget/open" << 0;
        QTest::newRow("empty") << "" << 0;
    }

private slots:
    void launchLink_data() { linkTable(); }
    void launchLink()
    {
        QFETCH(QString, link);
        QFETCH(int, opened);
        FakeDeepLinks source;
        source.initialLink = link;
        int opens = 0;
        UniLinks links(Platform::IOS, source, [&] { ++opens; });
        links.initUniLinks();
        QCOMPARE(source.asked, 1);
        QTRY_VERIFY(links.subscribed());
        QCOMPARE(opens, opened);
    }

    void laterLink_data() { linkTable(); }
    void laterLink()
    {
        QFETCH(QString, link);
        QFETCH(int, opened);
        FakeDeepLinks source;
        int opens = 0;
        UniLinks links(Platform::IOS, source, [&] { ++opens; });
        links.initUniLinks();
        QTRY_VERIFY(links.subscribed());
        QCOMPARE(opens, 0); // launched without a link
        emit source.linkReceived(link);
        // Sent twice to show that a repeated link counts again: the exact link gives 2 * 1 = 2
        // opens, any other row 2 * 0 = 0.
        emit source.linkReceived(link);
        QCOMPARE(opens, 2 * opened);
    }

    void otherPlatformsDoNotListen_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::newRow("android") << Platform::Android;
        QTest::newRow("linux") << Platform::Linux;
        QTest::newRow("windows") << Platform::Windows;
        QTest::newRow("macos") << Platform::MacOS;
    }
    void otherPlatformsDoNotListen()
    {
        QFETCH(Platform, platform);
        FakeDeepLinks source;
        source.initialLink = kAppWidgetLink;
        int opens = 0;
        UniLinks links(platform, source, [&] { ++opens; });
        links.initUniLinks();
        // Nothing is expected to happen here, so there is no condition to poll for; pending events
        // get their chance to run first.
        QVERIFY(settle());
        emit source.linkReceived(kAppWidgetLink);
        QCOMPARE(source.asked, 0);
        QVERIFY(!links.subscribed());
        QCOMPARE(opens, 0);
    }

    // A failed launch-link question is ignored; later links still count.
    void failedLaunchQuestionStillSubscribes()
    {
        FakeDeepLinks source;
        source.failure = QStringLiteral("no channel");
        int opens = 0;
        UniLinks links(Platform::IOS, source, [&] { ++opens; });
        links.initUniLinks();
        QTRY_VERIFY(links.subscribed());
        QCOMPARE(opens, 0);
        emit source.linkReceived(kAppWidgetLink);
        QCOMPARE(opens, 1);
    }

    void streamErrorsReachTheConsole()
    {
        FakeDeepLinks source;
        int opens = 0;
        UniLinks links(Platform::IOS, source, [&] { ++opens; });
        links.initUniLinks();
        QTRY_VERIFY(links.subscribed());
        // Must be set before the error is emitted; the test also fails if this exact message never
        // appears.
        QTest::ignoreMessage(QtInfoMsg, "got err: boom");
        emit source.linkError(QStringLiteral("boom"));
        emit source.linkReceived(kAppWidgetLink); // the stream goes on
        QCOMPARE(opens, 1);
    }

    void cancelStopsLaterLinks()
    {
        FakeDeepLinks source;
        int opens = 0;
        UniLinks links(Platform::IOS, source, [&] { ++opens; });
        links.initUniLinks();
        QTRY_VERIFY(links.subscribed());
        links.cancel();
        QVERIFY(!links.subscribed());
        emit source.linkReceived(kAppWidgetLink);
        QCOMPARE(opens, 0);
    }

    // Removed before the platform answered: the late answer opens nothing and
    // subscribes to nothing.
    void cancelBeforeLaunchAnswer()
    {
        FakeDeepLinks source;
        source.initialLink = kAppWidgetLink;
        int opens = 0;
        UniLinks links(Platform::IOS, source, [&] { ++opens; });
        links.initUniLinks();
        // No event loop turn runs between the two calls, so the launch question is still open when
        // cancel() is called.
        links.cancel();
        QVERIFY(settle()); // the launch link's answer has come
        emit source.linkReceived(kAppWidgetLink);
        QCOMPARE(opens, 0);
        QVERIFY(!links.subscribed());
    }
};

LUMIVANE_TEST(UniLinksTest)
#include "unilinks_test.moc"
