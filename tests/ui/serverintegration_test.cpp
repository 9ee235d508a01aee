#include "buildactions.h"
#include "buildlibrarymodel.h"
#include "online/buildrecord/buildrecord.h"
#include "pagecontroller.h"
#include "lookups.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "testserver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

// The app against the project's own REST server (server/run.sh, seeded).
namespace {
struct Online {
    TestServer server = testServer();
    QNetworkAccessManager network;
    QmlHarness h;

    bool load(const QString &token, const QString &url)
    {
        h.network = &network;
        h.versionCheck = {url, QStringLiteral("2.1")};
        if (!h.load())
            return false;
        h.page->setRestConfig({url, url, token});
        return true;
    }
};

QString attribute(const QByteArray &reply, const char *key)
{
    const auto j = nlohmann::json::parse(reply.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.contains("data") || !j["data"].is_object())
        return {};
    return QString::fromStdString(j["data"]["attributes"].value(key, std::string()));
}

// The ids of a list reply, in its order.
QStringList listedIds(const QByteArray &reply)
{
    QStringList ids;
    const auto j = nlohmann::json::parse(reply.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.contains("data") || !j["data"].is_array())
        return ids;
    for (const auto &item : j["data"])
        if (item.is_object() && item.contains("id") && item["id"].is_number_integer())
            ids << QString::number(item["id"].get<long long>());
    return ids;
}
} // namespace

class ServerIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    void sharedBuildReadsBackAndOpensItsPage()
    {
        Online o;
        REQUIRE_TEST_SERVER(o.server);
        QVERIFY(o.load(o.server.token, o.server.url));
        o.h.page->setState([](MyHomePageState &s) {
            s.currentcharacter = QStringLiteral("hutao");
            s.level = 90;
            s.eskilllv = 13;
        });
        QTRY_COMPARE(o.h.page->state().currentcharacter, QStringLiteral("hutao"));
        const QString record = *exportdata(o.h.page->state()).text;
        QSignalSpy dialogs(o.h.page.get(), &PageController::shareDialogRequested);
        NEED_AS(BuildActions, actions, panelsOf(o.h), QStringLiteral("actions"));
        actions->shareBuild();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.count(), 1, LUMIVANE_TRY_MS);
        const QString id = dialogs[0][0].toString();
        QCOMPARE(dialogs[0][1].toString(), o.server.url + QStringLiteral("/build.html?id=") + id);

        // Read back through the public API, without any token (through
        // another server process when there are several): listed among the
        // newest at once, and whole.
        QByteArray list;
        QCOMPARE(syncGet(o.server.readUrl + QStringLiteral("/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc"), &list), 200);
        QVERIFY2(listedIds(list).contains(id), list.left(300).constData());
        QByteArray reply;
        QCOMPARE(syncGet(o.server.readUrl + QStringLiteral("/api/dbuilds/") + id, &reply), 200);
        QCOMPARE(attribute(reply, "character"), QStringLiteral("hutao"));
        const QString stored = attribute(reply, "buildinfo");
        QCOMPARE(stored, record);
        // The stored record applies to a fresh state and writes back the same.
        MyHomePageState fresh;
        int theme = 0;
        QVERIFY(setbuild(fresh, stored, theme).ok);
        QCOMPARE(*exportdata(fresh).text, record);

        // The link opens a page that the website serves.
        QByteArray page;
        QCOMPARE(syncGet(dialogs[0][1].toString(), &page), 200);
        QVERIFY(page.contains("build.js"));
        QCOMPARE(syncGet(o.server.url + QStringLiteral("/cookie.html")), 200);
    }

    void wrongTokenIsRefused()
    {
        Online o;
        REQUIRE_TEST_SERVER(o.server);
        QVERIFY(o.load(QString(256, u'0'), o.server.url));
        NEED_AS(BuildActions, actions, panelsOf(o.h), QStringLiteral("actions"));
        actions->shareBuild();
        QTRY_COMPARE_WITH_TIMEOUT(o.h.page->snackText(), QStringLiteral("Failed to post 401"), LUMIVANE_TRY_MS);
        QCOMPARE(o.h.page->snackKind(), QStringLiteral("error"));
    }

    // The seeded library on the page: cards, paging, and a card's record
    // brought into the calculator through the clipboard.
    void libraryPageCopiesABuildIntoTheCalculator()
    {
        Online o;
        REQUIRE_TEST_SERVER(o.server);
        QVERIFY(o.load(o.server.token, o.server.readUrl));
        o.h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        NEED(verified, o.h, QStringLiteral("verifiedBuilds:list"));
        QTRY_VERIFY(verified->isVisible());
        // Five seeded verified builds; uploads are never verified.
        QTRY_COMPARE(verified->property("count").toInt(), 5);
        NEED_AS(QObject, verifiedPagingLabel, o.h, QStringLiteral("verifiedPaging:label"));
        QCOMPARE(verifiedPagingLabel->property("text").toString(), QStringLiteral("1/1"));
        NEED(allBuildsList, o.h, QStringLiteral("allBuilds:list"));
        QTRY_VERIFY(allBuildsList->isVisible());
        NEED_AS(QObject, allPagingLabel, o.h, QStringLiteral("allPaging:label"));
        QVERIFY(allPagingLabel->property("text").toString().startsWith(QLatin1String("1/")));
        NEED_AS(QObject, allPagingNext, o.h, QStringLiteral("allPaging:next"));
        QVERIFY(allPagingNext->property("enabled").toBool()); // 26 seeded: two pages

        NEED(libraryPage, o.h, QStringLiteral("revudAvidPage"));
        auto *library = libraryPage->findChild<BuildLibraryModel *>();
        QVERIFY(library);
        library->chooseFilter(QStringLiteral("hutao"));
        QTRY_VERIFY(!library->verifiedLoading());
        auto *cards = qobject_cast<KeyedListModel *>(library->verifiedCards());
        QVERIFY(cards);
        QTRY_COMPARE(cards->count(), 1);
        const QString buildinfo = cards->get(0, QStringLiteral("buildinfo")).toString();
        QCOMPARE(cards->get(0, QStringLiteral("consText")).toString(), QStringLiteral("C1"));

        // The card's own button, then "Paste Build".
        NEED_AS(QObject, card, o.h, QStringLiteral("buildCard:") + cards->get(0, QStringLiteral("buildId")).toString());
        QObject *copy = nullptr;
        for (QObject *child : card->findChildren<QObject *>())
            if (child->objectName() == QLatin1String("buildCardCopyPanel"))
                copy = child;
        QVERIFY(copy);
        QMetaObject::invokeMethod(copy, "clicked");
        QCOMPARE(QGuiApplication::clipboard()->text(), buildinfo);
        QCOMPARE(o.h.page->snackText(), QStringLiteral("Copied to your clipboard !"));
        NEED_AS(BuildActions, actions, panelsOf(o.h), QStringLiteral("actions"));
        actions->pasteBuild();
        QTRY_COMPARE(o.h.page->state().currentcharacter, QStringLiteral("hutao"));
        QCOMPARE(o.h.page->state().weapon, QStringLiteral("homa"));
        QCOMPARE(o.h.page->state().artifactAselect, QStringLiteral("witch"));
    }

    void videoPageShowsTheSeededVideos()
    {
        Online o;
        REQUIRE_TEST_SERVER(o.server);
        QVERIFY(o.load(o.server.token, o.server.readUrl));
        o.h.page->drawerTap(QStringLiteral("page:VideoPage"));
        NEED(grid, o.h, QStringLiteral("videoGrid"));
        QTRY_VERIFY_WITH_TIMEOUT(grid->isVisible(), LUMIVANE_TRY_MS);
        NEED_AS(QObject, videoPagingLabel, o.h, QStringLiteral("videoPaging:label"));
        QTRY_COMPARE(videoPagingLabel->property("text").toString(), QStringLiteral("1/2"));
        QVERIFY(need<QObject>(o.h, QStringLiteral("videoCard:23")));
        QVERIFY(!o.h.find(QStringLiteral("videoCard:24")));
        NEED_AS(QObject, videoPagingNext, o.h, QStringLiteral("videoPaging:next"));
        QMetaObject::invokeMethod(videoPagingNext, "clicked");
        QTRY_COMPARE(videoPagingLabel->property("text").toString(), QStringLiteral("2/2"));
        QTRY_VERIFY(grid->isVisible());
        QTRY_VERIFY(o.h.find(QStringLiteral("videoCard:5")) && !o.h.find(QStringLiteral("videoCard:6")));
        // The covers come from the server through our picture provider.
        NEED_AS(QObject, cover, o.h, QStringLiteral("videoCover:image"));
        QTRY_COMPARE(cover->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(cover->property("implicitWidth").toInt(), 320);
        QVERIFY_NO_QML_WARNINGS(o.h);
    }
};

LUMIVANE_TEST(ServerIntegrationTest)
#include "serverintegration_test.moc"
