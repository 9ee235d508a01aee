/*
 * Checks what lies between the server's lists of builds and videos and the pages that show them:
 * the paths asked for, the reading of replies, and the values worked out for paging rows, grid and
 * cards. No server takes part. Replies are byte strings pieced together by small helpers and
 * handed to the readers with an HTTP status, and the result carries either items or an error. The
 * paging, grid and card tests skip the readers and feed numbers or hand-filled DBuild and DVideo
 * values straight to the functions that derive the view.
 */
#include "core/palette.h"
#include "online/rest/pageviews.h"
#include "online/rest/serverlists.h"
#include "testregistry.h"

#include <QtTest>
#include <limits>

namespace {
// The raw string keeps its backslashes, because this text is placed inside a JSON string: the
// server sends a record as text within the reply, not as a nested object. Tests below count on
// these values, among them Constellation 1 and weaponref 2.
const QByteArray kRecord = R"({\"character\":\"hutao\",\"Constellation\":1,\"weapon\":\"homa\",\"weaponref\":2,\"artifactAselect\":\"witch\",\"artifactBselect\":\"gladiator\"})";

// One list reply: `items` is the text of the "data" array's items.
QByteArray page(const QByteArray &items, const QByteArray &pageCount = "3")
{
    return "{\"data\":[" + items + "],\"meta\":{\"pagination\":{\"page\":1,\"pageSize\":24,\"pageCount\":" + pageCount
        + ",\"total\":60}}}";
}

// The id is pasted in as raw JSON too: 57 makes a number, while a string id has to bring its own
// quotes.
QByteArray buildItem(const QByteArray &attributes, const QByteArray &id = "57")
{
    return "{\"id\":" + id + ",\"attributes\":{" + attributes + "}}";
}

// extra goes straight after the closing quote of buildinfo, so it must begin with a comma. The
// record must already be escaped the way kRecord is.
QByteArray goodBuild(const QByteArray &extra = {}, const QByteArray &record = kRecord)
{
    return buildItem("\"character\":\"hutao\",\"buildinfo\":\"" + record + "\"" + extra);
}

// Swaps the 1 after Constellation for other JSON text. The search pattern spells out the escaped
// quotes of kRecord, so a change to that constant must be matched here; with no match the record
// would come back unchanged and the rows expecting a failure would break. A text value needs its
// quotes escaped as well.
QByteArray recordWith(const QByteArray &constellation)
{
    QByteArray r = kRecord;
    return r.replace("\\\"Constellation\\\":1", "\\\"Constellation\\\":" + constellation);
}
} // namespace

class ServerListsTest : public QObject {
    Q_OBJECT

private slots:
    // Whole paths are compared, so the order of the parameters is fixed too, and it differs by
    // list: among all builds the character filter follows the paging, among verified ones it
    // precedes the verified filter and the paging comes last. "ALL" adds no character filter.
    void requestTargets_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("path");
        const QString base = QStringLiteral("/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc");
        QTest::newRow("all builds, every character, page 3")
            << false << 3 << "ALL" << base + "&pagination[page]=3&pagination[pageSize]=24";
        QTest::newRow("all builds, hutao, page 2")
            << false << 2 << "hutao" << base + "&pagination[page]=2&pagination[pageSize]=24&filters[character][$eq]=hutao";
        QTest::newRow("verified, every character, page 2")
            << true << 2 << "ALL" << base + "&filters[verified][$eq]=true&pagination[page]=2&pagination[pageSize]=24";
        QTest::newRow("verified, hutao, page 1")
            << true << 1 << "hutao"
            << base + "&filters[character][$eq]=hutao&filters[verified][$eq]=true&pagination[page]=1&pagination[pageSize]=24";
        // The custom character is filtered like any other name, unlike "ALL".
        QTest::newRow("custom character") << false << 1 << "diy"
            << base + "&pagination[page]=1&pagination[pageSize]=24&filters[character][$eq]=diy";
    }
    void requestTargets()
    {
        QFETCH(bool, verified);
        QFETCH(int, page);
        QFETCH(QString, character);
        QFETCH(QString, path);
        QCOMPARE(buildListPath(verified, page, character), path);
    }

    // The count request asks for the same page size as the list, since the number of pages depends
    // on it, but it needs neither a sort nor a page number.
    void videoTargets()
    {
        QCOMPARE(videoListPath(2),
                 QStringLiteral("/api/d-videos?populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=2&pagination[pageSize]=24"));
        QCOMPARE(videoCountPath(), QStringLiteral("/api/d-videos?populate=*&pagination[pageSize]=24"));
    }

    void goodBuildPage()
    {
        // Two builds in one page: one with the record and some attributes filled in, one with an
        // empty record and a string id. The null CNinfo is there to show that null reads like a
        // missing key.
        const ServerPage<DBuild> p = readBuildPage(200, page(goodBuild(",\"official\":true,\"CNtitle\":\"T\",\"CNinfo\":null") + ","
                                                              + buildItem("\"character\":\"diy\",\"buildinfo\":\"{}\"", "\"x\"")));
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.pageCount, std::optional<int>(3));
        QCOMPARE(p.items.size(), 2);
        const DBuild &b = p.items[0];
        // Ids are kept as text: the number 57 becomes "57", and the string id of the second build
        // loses its quotes.
        QCOMPARE(b.id, QStringLiteral("57"));
        QCOMPARE(b.character, std::optional<QString>(QStringLiteral("hutao")));
        // cons, the weapon and both sets come out of the record inside buildinfo, whereas the
        // official mark and the title come from the item's own attributes.
        QCOMPARE(b.cons, std::optional<int>(1));
        QCOMPARE(b.weapon, std::optional<QString>(QStringLiteral("homa")));
        QCOMPARE(b.weaponref, std::optional<int>(2));
        QCOMPARE(b.artifactAselect, std::optional<QString>(QStringLiteral("witch")));
        QCOMPARE(b.artifactBselect, std::optional<QString>(QStringLiteral("gladiator")));
        // The text of buildinfo is kept as well, with one level of escaping undone, which turns
        // kRecord back into plain JSON.
        QCOMPARE(b.buildinfo, std::optional<QString>(QString::fromUtf8(QByteArray(kRecord).replace("\\\"", "\""))));
        QCOMPARE(b.isofficial, std::optional<bool>(true));
        QCOMPARE(b.cntitle, std::optional<QString>(QStringLiteral("T")));
        QVERIFY(!b.cninfo);
        // Missing keys leave their fields empty; the build is still listed.
        const DBuild &bare = p.items[1];
        QCOMPARE(bare.id, QStringLiteral("x"));
        QVERIFY(!bare.cons && !bare.weapon && !bare.isofficial && !bare.cntitle);
    }

    // A list without results is a success: the count is present and 0, which differs from a count
    // that could not be read.
    void emptyPageWithNoPages()
    {
        const ServerPage<DBuild> p = readBuildPage(200, page("", "0"));
        QVERIFY(p.ok());
        QVERIFY(p.items.isEmpty());
        QCOMPARE(p.pageCount, std::optional<int>(0));
    }

    // A missing id does not fail the page. It becomes the text "null", so id is not proof that the
    // server gave one.
    void itemWithoutIdIsNull()
    {
        const ServerPage<DBuild> p =
            readBuildPage(200, page("{\"attributes\":{\"character\":\"hutao\",\"buildinfo\":\"{}\"}}"));
        QVERIFY(p.ok());
        QCOMPARE(p.items[0].id, QStringLiteral("null"));
    }

    // countKept records how far the reader got. With true, the pagination was read and the fault
    // lies in the data after it; with false, the reply failed earlier and no count may be
    // reported.
    void badBuildPages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("countKept"); // the reply's count was read before the failure
        // The body is a good page, so nothing but the status can cause the failure.
        QTest::newRow("500 with JSON") << 500 << page(goodBuild()) << false;
        // Only a 200 carries a page: a success without one, or with part of one, is a failure.
        QTest::newRow("204 with a page") << 204 << page(goodBuild()) << false;
        QTest::newRow("206 with a page") << 206 << page(goodBuild()) << false;
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>") << false;
        QTest::newRow("no reply") << 0 << QByteArray() << false;
        QTest::newRow("no meta") << 200 << QByteArray("{\"data\":[]}") << false;
        // The count must be spelled as a whole number within int. 2.0 is refused although it
        // equals 2, and the next two rows lie one step outside either end, where a careless
        // conversion would wrap around.
        QTest::newRow("count not whole") << 200 << page("", "2.0") << false;
        QTest::newRow("count past int") << 200 << page("", "2147483648") << false;
        QTest::newRow("count below int") << 200 << page("", "-2147483649") << false;
        QTest::newRow("data not a list") << 200 << QByteArray("{\"data\":{},\"meta\":{\"pagination\":{\"pageCount\":1}}}") << true;
        // The good build beside the bad item must not be returned; the next but one row tries the
        // same with the good build first.
        QTest::newRow("item not an object") << 200 << page("[1]," + goodBuild()) << true;
        QTest::newRow("no attributes") << 200 << page("{\"id\":1}") << true;
        QTest::newRow("no buildinfo") << 200 << page(goodBuild() + "," + buildItem("\"character\":\"hutao\"")) << true;
        // The reply itself is valid JSON here, but the record text inside it is a lone brace. The
        // row below holds valid JSON that is not an object, which fails too.
        QTest::newRow("buildinfo not JSON") << 200 << page(buildItem("\"buildinfo\":\"{\"")) << true;
        QTest::newRow("buildinfo an array") << 200 << page(buildItem("\"buildinfo\":\"[]\"")) << true;
        QTest::newRow("buildinfo null") << 200 << page(buildItem("\"buildinfo\":null")) << true;
        // A whole number in the record is judged by its spelling as well: 2.0 and 2e0 equal 2 but
        // are read as decimals, and a quoted 2 is text. The quoted one is escaped twice, once for
        // C++ and once for the string that holds the record.
        QTest::newRow("Constellation 2.0") << 200 << page(goodBuild({}, recordWith("2.0"))) << true;
        QTest::newRow("Constellation text") << 200 << page(goodBuild({}, recordWith("\\\"2\\\""))) << true;
        QTest::newRow("Constellation 2e0") << 200 << page(goodBuild({}, recordWith("2e0"))) << true;
        // Attributes of the wrong type fail the page, whereas absent or null ones leave a field
        // empty.
        QTest::newRow("official as text") << 200 << page(goodBuild(",\"official\":\"true\"")) << true;
        QTest::newRow("title a number") << 200 << page(goodBuild(",\"CNtitle\":3")) << true;
        // Writing an id's text once walked all of it: a deep enough id overflowed the stack.
        QTest::newRow("an id nested 100000 deep")
            << 200 << page(buildItem("\"character\":\"hutao\",\"buildinfo\":\"{}\"",
                                     QByteArray(100000, '[') + QByteArray(100000, ']')))
            << false;
    }
    void badBuildPages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, countKept);
        const ServerPage<DBuild> p = readBuildPage(status, body);
        QVERIFY(!p.ok());
        QVERIFY(p.items.isEmpty()); // one bad item fails the whole page
        // Compares whether a count is there, not its value, as the rows use different counts.
        QCOMPARE(p.pageCount.has_value(), countKept);
        // The fixed sentence is checked for 204, 206 and 500. The rows with status 0 or 200 fail
        // for other reasons, and their wording is left open here.
        if (status > 200) // a JSON body of another status
            QCOMPARE(p.error, QStringLiteral("Failed to load"));
    }

    // A count is read whole as far as int goes, both ends included.
    void pageCountBounds_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("read");
        QTest::newRow("largest") << QByteArray("2147483647") << std::numeric_limits<int>::max();
        // A negative count is passed on as read: the reader checks that it fits an int, not that
        // it makes sense.
        QTest::newRow("smallest") << QByteArray("-2147483648") << std::numeric_limits<int>::min();
        QTest::newRow("one") << QByteArray("1") << 1;
    }
    void pageCountBounds()
    {
        QFETCH(QByteArray, count);
        QFETCH(int, read);
        const ServerPage<DBuild> p = readBuildPage(200, page(goodBuild(), count));
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.pageCount, std::optional<int>(read));
        QCOMPARE(p.items.size(), 1);
        // The count-only reader must accept the same ends, so the two can't drift apart.
        QCOMPARE(readVideoCount(200, page("", count)).pageCount, std::optional<int>(read));
    }

    void videoPages()
    {
        // The first item carries two different ids, 9 on the item and 3 in its attributes, to show
        // which one is used. Its dbuildlink is empty but present. The second item has nothing but
        // a title.
        const QByteArray items =
            "{\"id\":9,\"attributes\":{\"id\":3,\"title\":\"A\",\"user\":\"u\",\"videolink\":\"https://v/1\","
            "\"videoimagelink\":\"https://i/1.png\",\"dbuildlink\":\"\",\"description\":\"d\"}},"
            "{\"attributes\":{\"title\":\"B\"}}";
        // There is no meta here, and the list must still be read. A build page without meta fails,
        // so the two readers are not interchangeable.
        const ServerPage<DVideo> p = readVideoPage(200, "{\"data\":[" + items + "]}");
        QVERIFY2(p.ok(), qPrintable(p.error));
        QVERIFY(!p.pageCount); // a list's count is not read
        QCOMPARE(p.items.size(), 2);
        QCOMPARE(p.items[0].id, std::optional<int>(3)); // from the attributes, not the item
        // An empty link stays a value that is set. The video card treats that differently from a
        // missing link, so the reader must not merge the two.
        QCOMPARE(p.items[0].buildlink, std::optional<QString>(QString()));
        QVERIFY(!p.items[1].id && !p.items[1].buildlink);

        QCOMPARE(readVideoPage(404, "{\"data\":[]}").error, QStringLiteral("Failed to load"));
        QCOMPARE(readVideoPage(206, "{\"data\":[" + items + "]}").error, QStringLiteral("Failed to load"));
        // Types are strict for videos as well: an id as text, an id written 3.0, a title that is a
        // number and an item without attributes each fail the page.
        QVERIFY(!readVideoPage(200, "{\"data\":[{\"attributes\":{\"id\":\"3\"}}]}").ok());
        QVERIFY(!readVideoPage(200, "{\"data\":[{\"attributes\":{\"id\":3.0}}]}").ok());
        QVERIFY(!readVideoPage(200, "{\"data\":[{\"attributes\":{\"title\":1}}]}").ok());
        QVERIFY(!readVideoPage(200, "{\"data\":[{\"id\":1}]}").ok());

        QCOMPARE(readVideoCount(200, page("", "5")).pageCount, std::optional<int>(5));
        // For the count request it is the other way round from the list: without the pagination
        // there is no answer, even if data is well formed.
        QVERIFY(!readVideoCount(200, "{\"data\":[]}").ok());
        QVERIFY(!readVideoCount(0, {}).ok());
        QCOMPARE(readVideoCount(204, page("", "5")).error, QStringLiteral("Failed to load"));
    }

    // The rows fit two simple tests: previous is on when the page is above 1, next is on when the
    // page differs from the count. Next is therefore not a test for a smaller page, as "3/1" and
    // "1/0" show with next on.
    void pagingRows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("1 of 1") << 1 << 1 << "1/1" << false << false;
        QTest::newRow("1 of 3") << 1 << 3 << "1/3" << false << true;
        QTest::newRow("2 of 3") << 2 << 3 << "2/3" << true << true;
        QTest::newRow("3 of 3") << 3 << 3 << "3/3" << true << false;
        QTest::newRow("past the count") << 3 << 1 << "3/1" << true << true;
        QTest::newRow("no pages") << 1 << 0 << "1/0" << false << true;
    }
    void pagingRows()
    {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(QString, label);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        const PagingRow row = pagingRow(page, count);
        QCOMPARE(row.label, label);
        QCOMPARE(row.previousEnabled, previous);
        QCOMPARE(row.nextEnabled, next);
    }

    // n cards of 320 with a gap of 1 on both sides of each need 321n + 1: 322, 643 and 964 for
    // one, two and three. One pixel less drops a column, and the spare width is then shared out,
    // 320 parts of 321 to the cards and one part to the gaps.
    void videoGridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cardWidth");
        QTest::addColumn<double>("gap");
        QTest::newRow("643: two of 320") << 643.0 << 2 << 320.0 << 1.0;
        // At 642 one column leaves 642 - 322 = 320 spare. The card takes 320/321 of that, and the
        // two gaps split the remaining 320/321 of a pixel, so each grows by 320/642.
        QTest::newRow("642: one, wider") << 642.0 << 1 << 320 + 320.0 / 321 * 320 << 1 + 320.0 / 642;
        QTest::newRow("322: one of 320") << 322.0 << 1 << 320.0 << 1.0;
        QTest::newRow("964: three") << 964.0 << 3 << 320.0 << 1.0;
        // Two columns need 643, which again leaves 320 spare, now split over two cards and three
        // gaps.
        QTest::newRow("963: two") << 963.0 << 2 << 320 + 320.0 / 321 * 320 / 2 << 1 + 320.0 / 963;
        // Below 322 not even one full card fits. There is still one column, with gaps of 1 and the
        // card shrunk to 300 - 2 = 298.
        QTest::newRow("300: one across") << 300.0 << 1 << 298.0 << 1.0;
    }
    void videoGridColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, cardWidth);
        QFETCH(double, gap);
        const VideoGrid g = videoGrid(width);
        QCOMPARE(g.columns, columns);
        // The expected sizes are fractions worked out in doubles, so they are compared within a
        // small tolerance.
        QVERIFY(qAbs(g.cardWidth - cardWidth) < 1e-9);
        QVERIFY(qAbs(g.gap - gap) < 1e-9);
        // The cards and their gaps fill the width exactly.
        QVERIFY(qAbs(g.columns * g.cardWidth + (g.columns + 1) * g.gap - width) < 1e-9 || width < 322);
    }

    // One unknown name, whether character, set or weapon, is enough for no card at all, rather
    // than a card with a hole in it. The rows break one name at a time to show that each is looked
    // up.
    void buildCardShowsOnlyWhatItCanDraw_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("setA");
        QTest::addColumn<QString>("setB");
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<bool>("shown");
        QTest::newRow("all known") << "hutao" << "witch" << "gladiator" << "homa" << true;
        QTest::newRow("custom weapon") << "diy" << "witch" << "witch" << "bow" << true;
        QTest::newRow("unknown character") << "paimon" << "witch" << "witch" << "homa" << false;
        QTest::newRow("no character") << "" << "witch" << "witch" << "homa" << false;
        QTest::newRow("unknown set A") << "hutao" << "nope" << "witch" << "homa" << false;
        QTest::newRow("unknown set B") << "hutao" << "witch" << "nope" << "homa" << false;
        QTest::newRow("unknown weapon") << "hutao" << "witch" << "witch" << "nope" << false;
    }
    void buildCardShowsOnlyWhatItCanDraw()
    {
        QFETCH(QString, character);
        QFETCH(QString, setA);
        QFETCH(QString, setB);
        QFETCH(QString, weapon);
        QFETCH(bool, shown);
        DBuild b;
        b.id = QStringLiteral("42");
        // The empty string in the row stands for a character that was not sent, so the field is
        // left unset instead of being set to empty text.
        if (!character.isEmpty())
            b.character = character;
        b.artifactAselect = setA;
        b.artifactBselect = setB;
        b.weapon = weapon;
        b.cons = 2;
        b.weaponref = 5;
        const std::optional<BuildCardView> v = buildCardView(b);
        QCOMPARE(v.has_value(), shown);
        // Without a view there is nothing further to look at, and reading through the empty
        // optional would be undefined.
        if (!shown)
            return;
        QCOMPARE(v->consText, QStringLiteral("C2"));
        QCOMPARE(v->numberText, QStringLiteral("#42"));
        QCOMPARE(v->refinementText, QStringLiteral("R5"));
        QVERIFY(!v->weaponImage.isEmpty() && !v->setAImage.isEmpty() && !v->splashImage.isEmpty());
        // isofficial was not set on this build, so an unknown mark counts as not official.
        QVERIFY(!v->official);
        // The title bar and buttons carry white text on the character's colour
        // (red and grey here, whose 500 shades do not carry it).
        QVERIFY2(contrastRatio(v->accentColor, kWhite) >= 4.5, qPrintable(v->accentColor));
    }

    void officialOnlyWhenExactlyTrue()
    {
        DBuild b;
        // The names must be ones the card can draw, because the views below are dereferenced
        // without a check.
        b.character = QStringLiteral("ganyu");
        b.artifactAselect = b.artifactBselect = QStringLiteral("blizzard");
        b.weapon = QStringLiteral("amos");
        b.isofficial = false;
        QVERIFY(!buildCardView(b)->official);
        b.isofficial = true;
        QVERIFY(buildCardView(b)->official);
        // The same set in both places must give the same picture, so the two lookups may not
        // diverge.
        QCOMPARE(buildCardView(b)->setAImage, buildCardView(b)->setBImage);
    }

    // Presence decides, not content. An empty build link still opens a build, and a description is
    // shown only beside a link: the first row has a description but hides it because the link is
    // missing.
    void videoCards_data()
    {
        QTest::addColumn<std::optional<QString>>("buildlink");
        QTest::addColumn<std::optional<QString>>("description");
        QTest::addColumn<bool>("openBuild");
        QTest::addColumn<bool>("showDescription");
        const std::optional<QString> none;
        QTest::newRow("no build link") << none << std::optional<QString>(QStringLiteral("d")) << false << false;
        QTest::newRow("link, no description") << std::optional<QString>(QStringLiteral("https://b")) << none << true << false;
        QTest::newRow("empty link") << std::optional<QString>(QString()) << std::optional<QString>(QStringLiteral("d")) << true << true;
    }
    void videoCards()
    {
        QFETCH(std::optional<QString>, buildlink);
        QFETCH(std::optional<QString>, description);
        QFETCH(bool, openBuild);
        QFETCH(bool, showDescription);
        // The fields not set here stay empty, so the card must cope with a video that has no
        // title, user or image.
        DVideo v;
        v.buildlink = buildlink;
        v.description = description;
        const VideoCardView card = videoCardView(v);
        QCOMPARE(card.hasBuild, openBuild);
        QCOMPARE(card.showDescription, showDescription);
    }
};

LUMIVANE_TEST(ServerListsTest)
#include "serverlists_test.moc"
