/*
 * Runs the showcase import end to end against a local HTTP server and then, with no network,
 * applies imported characters to the page state. In the fetch tests a tap goes through Rig, whose
 * host callbacks write to a state, a snack list and two counters; the test waits for the reply
 * counter and then compares what was recorded. The apply tests build reply JSON by hand, pass it
 * straight to the functions that set the panel, and compare named state fields before and after.
 * Most cases are table rows, so a new case is usually a new row with its expected fields or
 * messages.
 */
#include "core/state/fieldregistry.h"
#include "eventwaits.h"
#include "httpfixture.h"
#include "memorypreferences.h"
#include "online/showcase/showcase.h"
#include "showcasefixture.h"
#include "statediff.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QLocale>
#include <QTest>
#include <cmath>

using namespace showcasefixture;

namespace {
using Slots = QStringList; // eight entries, "" for an empty slot

// Turns the state's slot array into a list, so that it can be compared in one step with what
// slotList() builds.
Slots slotsOf(const MyHomePageState &s)
{
    Slots out;
    for (const QString &k : s.uidcharacters)
        out << k;
    return out;
}

// Lets a row name just the leading slots: slotList({"ganyu", "", "tighnari"}) gives eight entries
// with positions 1 and 3 to 7 empty. A null QString compares equal to "", so padded and written
// gaps match alike. Longer lists are not cut.
Slots slotList(std::initializer_list<const char *> keys)
{
    Slots out;
    for (const char *k : keys)
        out << QString::fromLatin1(k);
    while (out.size() < 8)
        out << QString();
    return out;
}

// The page around the import, recorded: state changes go straight to the
// state, snack bars into a list ("info:Loading.....", "error:...", and
// "hide" when a fetch hides its own progress bar, "hide N" for any other).
struct Rig {
    MyHomePageState state;
    MemoryPreferences prefs;
    QStringList snacks;
    // Counts calls of setState, not changed fields: fill() expects exactly one for a whole import
    // and failure() expects none.
    int stateCalls = 0;
    int replies = 0; // replies handled (each hides the progress bar)
    // Both bounds are copied into the config at each tap, so a test that shortens them has to do
    // so before it calls tap().
    int stallMs = kGetStallMs;
    int exchangeMs = kExchangeMs;
    // Members are destroyed in reverse order, so the tries and then the network manager go before
    // the state and the snack list that the callbacks write to. Keep these two below the recorded
    // fields, since a test may end with a reply still on its way.
    QNetworkAccessManager network;
    ShowcaseTries tries;

    // The callbacks capture this, so the Rig must stay where it is and outlive any fetch that was
    // given this host.
    ShowcaseHost host()
    {
        ShowcaseHost h;
        h.setState = [this](const std::function<void(MyHomePageState &)> &fn) {
            ++stateCalls;
            fn(state);
        };
        // The handle is the text's index in the list. The list is only appended to, so the index
        // still points to the same text when hideSnack() looks it up.
        h.showSnack = [this](const QString &text, const QString &kind) {
            snacks << kind + u':' + text;
            return int(snacks.size()) - 1;
        };
        // Looks up which bar is being hidden: on a second tap the blue bar may sit at index 3, and
        // handle 3 still gives "hide". A handle outside the list yields an empty text and so "hide
        // N", which makes a wrong handle show up in the comparison.
        h.hideSnack = [this](int handle) {
            snacks << (snacks.value(handle) == QLatin1String("info:Loading.....") ? QStringLiteral("hide")
                                                                                : QStringLiteral("hide %1").arg(handle));
            ++replies;
        };
        h.showFailure = [this](const QString &text) { snacks << QStringLiteral("error:") + text; };
        // Hiding old failures leaves no trace in the list, so the expected snack lists do not
        // mention it.
        h.hideFailures = [] {};
        // Keys come back untranslated, which keeps the expected messages independent of the
        // language the tests run in.
        h.tr = [](const QString &key) { return key; };
        return h;
    }

    // Passes on the number fetchuiddata() returns: 100 for a normal tap, 0 when busy says a count
    // is already running. The reply itself arrives later through the event loop, so callers have
    // to wait on replies before they look at the state.
    int tap(const QString &base, const QString &uid, bool busy = false, qint64 limit = kShowcaseReplyLimit)
    {
        ShowcaseFetchConfig config;
        config.baseUrl = base;
        // Version and platform are fixed here because they end up in the user-agent header, which
        // would otherwise depend on the machine running the test.
        config.version = QStringLiteral("2.1");
        config.platform = Platform::Linux;
        config.replyLimit = limit;
        config.stallMs = stallMs;
        config.exchangeMs = exchangeMs;
        return fetchuiddata(&network, &prefs, config, uid, busy, tries, host());
    }
};

ordered_json subs(std::initializer_list<ordered_json> list)
{
    // Starting from an explicit array matters for an empty list: a default JSON value is null and
    // would stay null, whereas the import should see [].
    ordered_json out = ordered_json::array();
    for (const ordered_json &e : list)
        out.push_back(e);
    return out;
}

// A character whose five pieces carry the given sub-stat lists and main stats.
ordered_json equipped(const ordered_json &avatarId, const std::array<ordered_json, 5> &subLists,
                      const std::array<ordered_json, 3> &mains = {"FIGHT_PROP_HP_PERCENT", "FIGHT_PROP_FIRE_ADD_HURT",
                                                                  "FIGHT_PROP_HEAL_ADD"})
{
    // Starts from a complete entry and replaces its first five items, leaving the sixth as entry()
    // made it. Items 0 and 1 get flat HP as main stat; items 2, 3 and 4 take mains[0], mains[1]
    // and mains[2]. In field names these pieces are numbered from 1, so item 2 is checked through
    // the stat3 and artifact3 fields.
    ordered_json e = entry(avatarId);
    for (int i = 0; i < 5; ++i)
        e["equipList"][std::size_t(i)] = artifact(i < 2 ? ordered_json("FIGHT_PROP_HP") : mains[std::size_t(i - 2)],
                                                  subLists[std::size_t(i)]);
    return e;
}

// Wraps the JSON the way the state holds it. Each call makes a new object, so comparing pointers
// tells an earlier import from a new one even when the contents are equal.
std::shared_ptr<const ShowcaseJson> parsed(const ordered_json &j)
{
    return std::make_shared<const ShowcaseJson>(j);
}

UidCharacterSlots slotArray(const Slots &keys)
{
    // value() returns an empty string past the end of the list, so a short list leaves the
    // remaining slots empty; entries after the eighth are ignored.
    UidCharacterSlots out;
    for (int i = 0; i < 8; ++i)
        out[std::size_t(i)] = keys.value(i);
    return out;
}

// Fields named "name=value" (bool, int or real by the field's kind).
void expectFields(const MyHomePageState &s, const QStringList &expected)
{
    // QVERIFY2 in a helper returns from the helper, not from the test that called it. After a
    // mismatch the remaining lines here are skipped and the test is marked failed, but the caller
    // carries on with its next statement.
    for (const QString &line : expected) {
        // The name ends at the first '='; everything after it is the value, so a value may itself
        // contain '='.
        const QString name = line.section(u'=', 0, 0);
        const QString value = line.section(u'=', 1);
        const auto got = getField(s, name);
        QVERIFY2(got, qPrintable(name));
        QString text;
        if (const bool *b = std::get_if<bool>(&*got))
            text = *b ? QStringLiteral("true") : QStringLiteral("false");
        else if (const int *i = std::get_if<int>(&*got))
            text = QString::number(*i);
        else if (const double *d = std::get_if<double>(&*got))
            text = QString::number(*d, 'f', QLocale::FloatingPointShortest) + (*d == std::floor(*d) ? ".0" : "");
        else
            text = std::get<QString>(*got);
        QVERIFY2(text == value, qPrintable(QStringLiteral("%1 = %2, expected %3").arg(name, text, value)));
    }
}
} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with "_data" adds, and
// QFETCH reads the columns by name. Column names and types in each pair must therefore agree, and
// every row starts with fresh local objects.
class ShowcaseTest : public QObject {
    Q_OBJECT
private slots:
    void requestAddressAndHeader()
    {
        // No responder is set, so the server answers with its default 404, which is enough here
        // because the request is what counts.
        HttpFixture server;
        QVERIFY(server.start());
        Rig rig;
        QCOMPARE(rig.tap(server.baseUrl().toString(), QStringLiteral("812345678")), 100);
        // QTRY_COMPARE keeps the event loop running until the reply has been handled. A plain
        // QCOMPARE would look before any network event had been delivered.
        QTRY_COMPARE(rig.replies, 1);
        QCOMPARE(server.requests().size(), 1);
        const HttpFixture::Request &req = server.requests().first();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.url.path(), QStringLiteral("/u/812345678/__data.json"));
        QCOMPARE(req.headers.value("user-agent"), QByteArray("Brevorn2.1linux"));
        // The uid is stored although the server answered 404: remembering it depends on the uid
        // being acceptable, not on the import succeeding.
        QCOMPARE(rig.prefs.value(QStringLiteral("uid")), std::optional<QString>(QStringLiteral("812345678")));
        // Blue bar first; the 404 hides it, then shows the red one.
        QCOMPARE(rig.snacks, QStringList({"info:Loading.....", "hide", "error:Failed to get 404"}));

        // A tap while counting fetches again but starts no new count.
        QCOMPARE(rig.tap(server.baseUrl().toString(), QStringLiteral("812345678"), true), 0);
        QTRY_COMPARE(server.requests().size(), 2);
    }

    void uidsTheAddressTakes_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("path");     // empty: no request
        QTest::addColumn<QString>("stored");   // "uid" preference afterwards
        // The empty uid is a case of its own: it passes the digit check and is requested, yet the
        // preference keeps its earlier value.
        QTest::newRow("empty: sent, not stored") << "" << "/u//__data.json" << "700000001";
        // Ten digits is the longest uid accepted; the next row has one more and is refused before
        // any request.
        QTest::newRow("ten digits") << "1234567890" << "/u/1234567890/__data.json" << "1234567890";
        QTest::newRow("eleven digits") << "12345678901" << "" << "700000001";
        QTest::newRow("letters") << "12a" << "" << "700000001";
        QTest::newRow("path climbing") << "../x" << "" << "700000001";
        QTest::newRow("query") << "1?x=1" << "" << "700000001";
        // These characters are digits to Unicode, and QChar::isDigit() would accept them. The row
        // holds the check to ASCII 0 to 9, so that nothing else gets into the address.
        QTest::newRow("full-width digit") << QString::fromUtf8("１２") << "" << "700000001";
    }
    void uidsTheAddressTakes()
    {
        QFETCH(QString, uid);
        QFETCH(QString, path);
        QFETCH(QString, stored);
        HttpFixture server;
        QVERIFY(server.start());
        Rig rig;
        // Seeding the preference lets a row tell "left alone" from "overwritten", which an empty
        // store could not show for the empty uid.
        rig.prefs.setValue(QStringLiteral("uid"), QStringLiteral("700000001"));
        rig.tap(server.baseUrl().toString(), uid);
        if (path.isEmpty()) {
            // Checked without waiting, so the refusal has to be shown during the tap itself, with
            // no blue bar before it.
            QCOMPARE(rig.snacks, QStringList({"error:The UID must be digits only, at most 10"}));
            // A request that was not sent cannot be waited for. The request list is therefore
            // checked only after the marker has gone through the same network manager.
            QVERIFY(server.waitForMarker(rig.network));
            QVERIFY(server.requests().isEmpty());
        } else {
            // Waits just for the request to arrive; the preference below is checked without regard
            // to how the reply turns out.
            QTRY_COMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests().first().url.path(), path);
        }
        QCOMPARE(rig.prefs.value(QStringLiteral("uid")).value_or(QString()), stored);
    }

    // Each row starts from an earlier import that offered "xiao" in every slot.
    void fill_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Slots>("keys");
        QTest::addColumn<QStringList>("snacks");

        // What a successful import leaves in the snack list: the blue bar, its removal and nothing
        // after it.
        const QStringList hidden{"info:Loading.....", "hide"};
        // The slots are emptied all the same; the player is told why no card came.
        const QStringList noCharacter = hidden + QStringList{"error:This profile shows no characters to import."};
        // The middle entry has five items instead of six. Slots follow the position in the reply,
        // so the third character stays in slot 2 and slot 1 is left empty; packing them together
        // would make a slot point to the wrong entry when it is applied.
        const ordered_json three = ordered_json::array({entry(10000037), entry(10000052, 5), entry(10000069)});
        QTest::newRow("gap where an entry lacks a piece")
            << 200 << text(reply(three)) << slotList({"ganyu", "", "tighnari"}) << hidden;
        QTest::newRow("gap where an entry has an item too many")
            << 200 << text(reply({entry(10000037), entry(10000052, 7), entry(10000069)}))
            << slotList({"ganyu", "", "tighnari"}) << hidden;
        // Trailing spaces are valid JSON, so the padding changes the size and nothing else. A body
        // of exactly the limit must be read; failure_data() has the same body at one byte more.
        const QByteArray one = text(reply({entry(10000037)}));
        QTest::newRow("a reply of exactly 4 MiB")
            << 200 << one + QByteArray(kShowcaseReplyLimit - one.size(), ' ') << slotList({"ganyu"}) << hidden;
        // Ten complete entries for eight slots: the last two ids are dropped, and the first eight
        // keep their order.
        ordered_json ten = ordered_json::array();
        for (long id : {10000058, 10000049, 10000051, 10000052, 10000030, 10000046, 10000037, 10000033, 10000002, 10000057})
            ten.push_back(entry(id));
        QTest::newRow("more than eight entries")
            << 200 << text(reply(ten))
            << slotList({"yae", "yoimiya", "eula", "raiden", "zhongli", "hutao", "ganyu", "tartaglia"}) << hidden;
        // An entry with six items is offered even when its id is of no use, as "diy". The id has
        // to be a JSON integer, so 10000037.0 does not become "ganyu" although the number is
        // equal. The last id is the largest unsigned 64-bit value, which would turn into -1 if it
        // were forced into a signed one.
        QTest::newRow("unknown, missing, text and real ids are diy")
            << 200
            << text(reply({entry(10000099), entry(nullptr), entry("10000037"), entry(10000037.0), entry(-1),
                           entry(18446744073709551615ull)}))
            << slotList({"diy", "diy", "diy", "diy", "diy", "diy"}) << hidden;
        // Slots 2 to 7 must lose the "xiao" of the earlier import, or they would offer a character
        // the new reply does not hold.
        QTest::newRow("a refetch with two entries empties the rest")
            << 200 << text(reply({entry(10000066), entry(10000054)})) << slotList({"ayato", "kokomi"}) << hidden;
        // A JSON object without the list still counts as a reply: it replaces the earlier import
        // and empties the slots, and only then is the player told that there is nothing to import.
        QTest::newRow("a private profile: no avatarInfoList")
            << 200 << QByteArray(R"({"playerInfo":{"nickname":"Quiet"},"ttl":60})") << slotList({}) << noCharacter;
        QTest::newRow("avatarInfoList not a list")
            << 200 << QByteArray(R"({"avatarInfoList":{"0":1}})") << slotList({}) << noCharacter;
        QTest::newRow("no entry fully equipped")
            << 200 << text(reply({entry(10000037, 5), entry(10000049, 0)})) << slotList({}) << noCharacter;
        // The first four elements give empty slots: a number, null, an entry without items, and
        // items that are not a list. The fifth has six items that are mere numbers and is still
        // offered, because filling looks at how many items there are and not at what they contain;
        // a bad item shows up when the slot is applied.
        QTest::newRow("entries of the wrong shape")
            << 200
            << QByteArray(R"({"avatarInfoList":[1,null,{"avatarId":10000037},{"avatarId":10000037,"equipList":{}},)"
                          R"({"avatarId":10000037,"equipList":[1,2,3,4,5,6]}]})")
            << slotList({"", "", "", "", "ganyu"}) << hidden;
    }
    void fill()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Slots, keys);
        QFETCH(QStringList, snacks);
        HttpFixture server;
        QVERIFY(server.start());
        // The responder holds references to the fetched columns. They are declared before the
        // server and so outlive it.
        server.setResponder([&](const HttpFixture::Request &) { return HttpFixture::Reply{status, body}; });
        Rig rig;
        const auto earlier = parsed(reply(ordered_json::array()));
        rig.state.uiddata = earlier;
        rig.state.uidcharacters.fill(QStringLiteral("xiao"));

        rig.tap(server.baseUrl().toString(), QStringLiteral("123"));
        QTRY_COMPARE(rig.replies, 1);
        QCOMPARE(rig.snacks, snacks);
        // The pointer must have changed, which shows that the reply was stored and not just used
        // to fill the slots.
        QVERIFY(rig.state.uiddata != earlier);
        QVERIFY(rig.state.uiddata->is_object());
        QCOMPARE(slotsOf(rig.state), keys);
        // Data and slots have to change in a single setState call, so the page is not drawn with
        // new slots over old data.
        QCOMPARE(rig.stateCalls, 1);
    }

    // Every fetch that brings no showcase ends with a red bar that says why,
    // after the blue one has gone; the earlier import stays as it was.
    void failure_data()
    {
        // "closed": no one listens; "drop": hangs up unanswered; "stall": takes
        // the request and says nothing past the bound; "announce": sends the
        // start of a body whose announced length is past the limit;
        // "trickle": sends a few bytes at a time, never pausing long enough
        // to stall, past the whole exchange's bound.
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        const QString noReply = QStringLiteral("No reply from the showcase service. Check your connection.");
        const QString unreadable = QStringLiteral("The showcase reply could not be read");
        const QString tooLarge = QStringLiteral("The showcase reply is too large");
        // A body that would import well. Rows that use it with a bad status, a cut or a delay show
        // that this one flaw is enough to refuse it.
        const QByteArray good = text(reply({entry(10000037)}));

        // Status and body are unused here, since the server is destroyed before the tap.
        QTest::newRow("no connection: a closed port") << "closed" << 0 << QByteArray() << noReply;
        QTest::newRow("hung up without an answer") << "drop" << 0 << QByteArray() << noReply;
        QTest::newRow("silent past the bound") << "stall" << 200 << good
                                               << "No reply from the showcase service. It may be busy: try again later.";
        // Just ten bytes are supplied, while failure() announces a length equal to the limit, so
        // the body stays incomplete until the exchange bound ends it.
        QTest::newRow("trickling past the whole bound") << "trickle" << 200 << good.left(10)
                                                        << "No reply from the showcase service. It may be busy: try again later.";
        QTest::newRow("empty body") << "" << 200 << QByteArray() << unreadable;
        QTest::newRow("truncated JSON") << "" << 200 << good.left(good.size() / 2) << unreadable;
        QTest::newRow("not JSON: a web page") << "" << 200 << QByteArray("<html><body>busy</body></html>") << unreadable;
        QTest::newRow("a JSON list") << "" << 200 << QByteArray("[1,2]") << unreadable;
        // The brackets balance and the text is valid JSON, 200 arrays deep. It is refused for its
        // depth alone, with the same message as broken JSON.
        QTest::newRow("nesting too deep")
            << "" << 200 << QByteArray(R"({"a":)") + QByteArray(200, '[') + QByteArray(200, ']') + "}" << unreadable;
        // Builds a valid object with 600 filler keys and an empty avatarInfoList, 601 keys in all.
        // If it were accepted it would count as a profile without characters, so the "could not be
        // read" message shows that the key count stopped it.
        QByteArray wide = "{";
        for (int i = 0; i < 600; ++i)
            wide += "\"k" + QByteArray::number(i) + "\":0,";
        wide += "\"avatarInfoList\":[]}";
        QTest::newRow("an object with too many keys") << "" << 200 << wide << unreadable;
        // A good showcase padded with spaces: only its size is at fault.
        QTest::newRow("over 4 MiB")
            << "" << 200 << good + QByteArray(kShowcaseReplyLimit + 1 - good.size(), ' ') << tooLarge;
        // Cut while still coming: the abort is the app's own, not a stall.
        QTest::newRow("announced past 4 MiB, still coming") << "announce" << 200 << good.left(100) << tooLarge;
        QTest::newRow("404") << "" << 404 << QByteArray("{}") << QStringLiteral("Failed to get 404");
        // The body alone would import; the status is judged first, so the slots must stay as they
        // were.
        QTest::newRow("429 with a good body") << "" << 429 << good << QStringLiteral("Failed to get 429");
        QTest::newRow("500 with an empty body") << "" << 500 << QByteArray() << QStringLiteral("Failed to get 500");
    }
    void failure()
    {
        QFETCH(QString, server);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Held by pointer so that the "closed" row can destroy the server while the test goes on.
        // The address has to be read before that, because it contains the port.
        auto http = std::make_unique<HttpFixture>();
        QVERIFY(http->start());
        const QString base = http->baseUrl().toString();
        if (server == QLatin1String("closed"))
            http.reset(); // the port it held is closed now
        else
            http->setResponder([&](const HttpFixture::Request &) {
                HttpFixture::Reply r{status, body};
                r.drop = server == QLatin1String("drop");
                // Five seconds is far beyond the 300 ms stall bound set below, so the bound ends
                // the request and not the answer.
                r.delayMs = server == QLatin1String("stall") ? 5000 : 0;
                // Only 100 bytes are sent, but the announced length is one past the limit. The
                // import must refuse on the announcement, without waiting for the rest.
                if (server == QLatin1String("announce"))
                    r.announced = kShowcaseReplyLimit + 1;
                if (server == QLatin1String("trickle"))
                    r.announced = kShowcaseReplyLimit; // within the limit, never all sent
                return r;
            });
        Rig rig;
        // QTRY_COMPARE gives up after five seconds by default, so the app's own bounds could not
        // be waited out here.
        if (server == QLatin1String("stall"))
            rig.stallMs = 300; // the bound is 30 s in the app
        if (server == QLatin1String("trickle"))
            rig.exchangeMs = 800; // 30 s in the app
        // An empty but real earlier import: with a null pointer the test could not tell "kept"
        // from "never set".
        const auto earlier = parsed(reply(ordered_json::array()));
        rig.state.uiddata = earlier;
        rig.state.uidcharacters.fill(QStringLiteral("xiao"));

        rig.tap(base, QStringLiteral("123"));
        QTRY_COMPARE(rig.replies, 1);
        QCOMPARE(rig.snacks, QStringList({"info:Loading.....", "hide", "error:" + message}));
        // Compares pointers, so even replacing the import by an equal copy would fail.
        QCOMPARE(rig.state.uiddata, earlier);
        QCOMPARE(slotsOf(rig.state), QStringList(8, QStringLiteral("xiao")));
        QCOMPARE(rig.stateCalls, 0);
    }

    // Sets the limit relative to the body's own size: one byte less is refused, the exact size is
    // read. The limit is therefore inclusive.
    void aBodyPastTheLimitIsNotRead()
    {
        HttpFixture server;
        QVERIFY(server.start());
        const QByteArray body = text(reply({entry(10000037), entry(10000002)}));
        server.setResponder([&](const HttpFixture::Request &) { return HttpFixture::Reply{200, body}; });
        Rig rig;
        rig.tap(server.baseUrl().toString(), QStringLiteral("1"), false, body.size() - 1);
        QTRY_COMPARE(rig.replies, 1);
        QVERIFY(!rig.state.uiddata);
        QCOMPARE(rig.snacks, QStringList({"info:Loading.....", "hide", "error:The showcase reply is too large"}));
        // At the limit it is read.
        rig.tap(server.baseUrl().toString(), QStringLiteral("1"), false, body.size());
        // The same Rig is used again, so the counter goes on to 2; the refused reply must not get
        // in the way of the next tap.
        QTRY_COMPARE(rig.replies, 2);
        QCOMPARE(slotsOf(rig.state), slotList({"ganyu", "ayaka"}));
    }

    void aReplyAfterItsTriesAreGoneIsDropped()
    {
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) {
            HttpFixture::Reply r{200, text(reply({entry(10000037)}))};
            // The delay leaves time to destroy the tries after the request has arrived but before
            // its answer does.
            r.delayMs = 100;
            return r;
        });
        Rig rig;
        // Separate from the Rig's own tries so that they can be destroyed on their own, while the
        // network manager and the recorder live on to show whether anything still gets through.
        auto tries = std::make_unique<ShowcaseTries>();
        ShowcaseFetchConfig config;
        config.baseUrl = server.baseUrl().toString();
        fetchuiddata(&rig.network, &rig.prefs, config, QStringLiteral("1"), false, *tries, rig.host());
        // Makes sure the request is really under way; tries destroyed earlier might just prevent
        // it from being sent, which would test something else.
        QTRY_COMPARE(server.requests().size(), 1);
        // The reply, held back a little, comes after the tries are gone.
        int received = 0;
        // The manager's own signal tells when the request is over without relying on the import's
        // handler, which should do nothing here. It is also emitted for an aborted reply, so the
        // wait ends either way.
        QObject::connect(&rig.network, &QNetworkAccessManager::finished, &rig.network, [&] { ++received; });
        tries.reset();
        QVERIFY(QTest::qWaitFor([&] { return received == 1; }, 30000));
        QVERIFY(settle());
        // The host is not called at all, not even to hide the blue bar.
        QCOMPARE(rig.replies, 0);
        QVERIFY(!rig.state.uiddata);
    }

    void substat_data()
    {
        // The piece number, 1 to 5, is the digit in the field names: piece 2 with a crit rate sets
        // stat2CRpercent and stat2CRpercentOn.
        QTest::addColumn<int>("piece");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("fields"); // the piece's fields afterwards; the rest stay as reset

        QTest::newRow("CRIT Rate from an integer") << 1 << QByteArray(R"({"appendPropId":"FIGHT_PROP_CRITICAL","statValue":7})")
                                                   << false << QStringList{"stat1CRpercentOn=true", "stat1CRpercent=7.0"};
        QTest::newRow("a real is not rounded") << 2 << QByteArray(R"({"appendPropId":"FIGHT_PROP_CRITICAL_HURT","statValue":3.9})")
                                               << false << QStringList{"stat2CDpercentOn=true", "stat2CDpercent=3.9"};
        QTest::newRow("flat ATK is not ATK%") << 3 << QByteArray(R"({"appendPropId":"FIGHT_PROP_ATTACK","statValue":16})")
                                              << false << QStringList{"stat3atkOn=true", "stat3atk=16", "stat3atkpercentOn=false"};
        QTest::newRow("ATK% is not flat ATK") << 4 << QByteArray(R"({"appendPropId":"FIGHT_PROP_ATTACK_PERCENT","statValue":5.8})")
                                              << false << QStringList{"stat4atkpercentOn=true", "stat4atkpercent=5.8", "stat4atkOn=false"};
        QTest::newRow("negative and zero kept") << 5 << QByteArray(R"({"appendPropId":"FIGHT_PROP_DEFENSE","statValue":-3})")
                                                << false << QStringList{"stat5defOn=true", "stat5def=-3"};
        QTest::newRow("Energy Recharge") << 1 << QByteArray(R"({"appendPropId":"FIGHT_PROP_CHARGE_EFFICIENCY","statValue":6.5})")
                                                 << false << QStringList{"stat1ERpercentOn=true", "stat1ERpercent=6.5"};
        // An id that is unknown as a sub stat is skipped without an error, and the same goes for a
        // missing id or one that is not text. Errors are kept for entries that are not objects and
        // for known ids with an unusable value.
        QTest::newRow("main-stat-only id ignored") << 1 << QByteArray(R"({"appendPropId":"FIGHT_PROP_HEAL_ADD","statValue":5})")
                                                   << false << QStringList{};
        QTest::newRow("case matters") << 1 << QByteArray(R"({"appendPropId":"fight_prop_hp","statValue":5})") << false << QStringList{};
        QTest::newRow("no id") << 1 << QByteArray(R"({"statValue":5})") << false << QStringList{};
        QTest::newRow("id not a text") << 1 << QByteArray(R"({"appendPropId":7,"statValue":5})") << false << QStringList{};
        QTest::newRow("not an object fails before anything") << 1 << QByteArray(R"(["FIGHT_PROP_HP",5])") << true << QStringList{};
        // The switch goes on and the value is set to 0 before statValue is read. A bad value
        // therefore reports an error but leaves the stat switched on at 0, as the next rows show
        // for the other fields.
        QTest::newRow("no statValue: on at 0") << 2 << QByteArray(R"({"appendPropId":"FIGHT_PROP_HP"})")
                                               << true << QStringList{"stat2hpOn=true", "stat2hp=0"};
        QTest::newRow("null statValue") << 2 << QByteArray(R"({"appendPropId":"FIGHT_PROP_CRITICAL","statValue":null})")
                                        << true << QStringList{"stat2CRpercentOn=true", "stat2CRpercent=0.0"};
        QTest::newRow("number as text") << 2 << QByteArray(R"({"appendPropId":"FIGHT_PROP_CRITICAL","statValue":"3.9"})")
                                        << true << QStringList{"stat2CRpercentOn=true", "stat2CRpercent=0.0"};
        QTest::newRow("EM 16.5") << 3 << QByteArray(R"({"appendPropId":"FIGHT_PROP_ELEMENT_MASTERY","statValue":16.5})")
                                 << true << QStringList{"stat3EMOn=true", "stat3EM=0"};
        // Integer fields take JSON integers only. 16.0 is refused although it is whole, while
        // percent fields accept either form, as 7 becoming 7.0 shows above.
        QTest::newRow("EM 16.0 written as a real") << 3 << QByteArray(R"({"appendPropId":"FIGHT_PROP_ELEMENT_MASTERY","statValue":16.0})")
                                                   << true << QStringList{"stat3EMOn=true", "stat3EM=0"};
        // 4294967296 is 2 to the power 32, and its low 32 bits are all zero. A silent cut to int
        // would also leave 0 in the field, so the reported error is what tells the two apart.
        QTest::newRow("flat HP beyond an int") << 4 << QByteArray(R"({"appendPropId":"FIGHT_PROP_HP","statValue":4294967296})")
                                               << true << QStringList{"stat4hpOn=true", "stat4hp=0"};
        QTest::newRow("no range limit") << 4 << QByteArray(R"({"appendPropId":"FIGHT_PROP_HP_PERCENT","statValue":1000.5})")
                                        << false << QStringList{"stat4hppercentOn=true", "stat4hppercent=1000.5"};
    }
    void substat()
    {
        QFETCH(int, piece);
        QFETCH(QByteArray, entry);
        QFETCH(bool, fails);
        QFETCH(QStringList, fields);
        MyHomePageState s;
        // A full copy taken before the call, so that a change to any compared field, not just
        // those the row names, is found below.
        const MyHomePageState before = s;
        const QString error = setsubstatfromuid(s, piece, ordered_json::parse(entry.toStdString()));
        QCOMPARE(!error.isEmpty(), fails);
        expectFields(s, fields);
        // Nothing else changed; no counter moved.
        QStringList changed = stateDifferences(before, s);
        QStringList expectedChanged;
        // Rows also list fields that should merely hold their default, such as "stat2hp=0" or
        // "stat3atkpercentOn=false". Only fields whose value really moved belong in the expected
        // list: the flat ATK row names three fields but expects two changes, stat3atk and
        // stat3atkOn.
        for (const QString &f : fields) {
            const QString name = f.section(u'=', 0, 0);
            if (getField(before, name) != getField(s, name))
                expectedChanged << name;
        }
        expectedChanged.sort();
        changed.sort();
        QCOMPARE(changed, expectedChanged);
    }

    // Each row applies slot k to a state whose pieces hold earlier values.
    void apply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Slots>("keys");
        QTest::addColumn<int>("k");
        // applied and fails are separate because a tap can do both: it starts, changes some
        // pieces, then stops with an error. A theme of -1 means the theme callback must not run.
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QStringList>("fields");

        const ordered_json none = ordered_json::array();
        // A different mix on each piece, so a value written to the wrong piece is noticed. The
        // default mains give codes 1, 6 and 7 for pieces 3, 4 and 5.
        const ordered_json perPiece = equipped(
            10000046,
            {subs({sub("FIGHT_PROP_CRITICAL", 3.9), sub("FIGHT_PROP_CRITICAL_HURT", 7), sub("FIGHT_PROP_HP", 299)}),
             subs({sub("FIGHT_PROP_ATTACK", 16)}), subs({sub("FIGHT_PROP_ELEMENT_MASTERY", 23)}),
             subs({sub("FIGHT_PROP_DEFENSE_PERCENT", 5.1), sub("FIGHT_PROP_HP_PERCENT", 4.7)}),
             subs({sub("FIGHT_PROP_DEFENSE", 19)})});
        // The entry sits second in the reply and is applied as slot 1, which checks that the slot
        // index picks the entry. Piece 1 held flat HP 40 with a count of 1; it must end at 299
        // with a count of 3, so old values are replaced and not added to.
        QTest::newRow("sub stats per piece, main stats, theme")
            << text(reply({entry(10000037), perPiece})) << slotList({"ganyu", "hutao"}) << 1 << true << false << 4
            << QStringList{"currentcharacter=hutao",    "stat1CRpercent=3.9", "stat1CDpercent=7.0", "stat1hp=299",
                           "stat1count=3",             "stat1atkpercentOn=false", "stat1atkpercent=0.0",
                           "stat2atkOn=true",          "stat2atk=16",        "stat2count=1",
                           "stat3EMOn=true",           "stat3EM=23",         "stat3count=1",
                           "stat4defpercent=5.1",      "stat4hppercent=4.7", "stat4count=2",
                           "stat5defOn=true",          "stat5def=19",        "stat5count=1",
                           "artifact3mainstatcat=1",   "artifact4mainstatcat=6", "artifact5mainstatcat=7",
                           "level=80", "weapon=amos", "sstar=5", "artifactAselect=blizzard"};
        QTest::newRow("five sub stats on one piece")
            << text(reply({equipped(10000037, {subs({sub("FIGHT_PROP_CRITICAL", 1), sub("FIGHT_PROP_CRITICAL_HURT", 2),
                                                       sub("FIGHT_PROP_HP", 3), sub("FIGHT_PROP_ATTACK", 4),
                                                       sub("FIGHT_PROP_DEFENSE", 5)}),
                                                 none, none, none, none})}))
            << slotList({"ganyu"}) << 0 << true << false << 0
            << QStringList{"stat1count=5", "stat1def=5", "stat2count=0", "stat2CRpercentOn=false"};
        // The counter counts switches that are on, not entries read, so two crit rates on one
        // piece count once.
        QTest::newRow("duplicate ids: the later wins")
            << text(reply({equipped(10000037, {subs({sub("FIGHT_PROP_CRITICAL", 1.5), sub("FIGHT_PROP_CRITICAL", 2.5)}),
                                                 none, none, none, none})}))
            << slotList({"ganyu"}) << 0 << true << false << 0 << QStringList{"stat1CRpercent=2.5", "stat1count=1"};
        // Piece 1 is finished. On piece 2 the ATK of 9 is set, then HP is switched on at 0 and
        // counted, giving a count of 2, and the DEF after it is not read. Work done before the
        // error stays; nothing is rolled back.
        QTest::newRow("an id without statValue ends the tap")
            << text(reply({equipped(10000037, {subs({sub("FIGHT_PROP_CRITICAL", 1.5)}),
                                                 subs({sub("FIGHT_PROP_ATTACK", 9),
                                                       ordered_json{{"appendPropId", "FIGHT_PROP_HP"}},
                                                       sub("FIGHT_PROP_DEFENSE", 7)}),
                                                 subs({sub("FIGHT_PROP_CRITICAL", 3.3)}), none, none})}))
            << slotList({"ganyu"}) << 0 << true << true << 0
            << QStringList{"stat1CRpercent=1.5", "stat2atk=9", "stat2hpOn=true", "stat2hp=0", "stat2defOn=false",
                           "stat2count=2",
                           // the sands is not reached: its earlier values and category stay
                           "stat3CDpercent=12.4", "stat3CDpercentOn=true", "stat3count=1", "stat3CRpercentOn=false",
                           "artifact3mainstatcat=3"};
        // Piece 4 already has its new category 6 when its sub stat fails, so the main stat is set
        // before the sub stats. Piece 5 is not reached: its category stays at the starting 6 and
        // does not become the 7 that its healing main stat would give.
        QTest::newRow("an integer row given a fraction ends the tap")
            << text(reply({equipped(10000037, {none, none, none, subs({sub("FIGHT_PROP_ELEMENT_MASTERY", 16.5)}),
                                                 subs({sub("FIGHT_PROP_CRITICAL", 3.3)})})}))
            << slotList({"ganyu"}) << 0 << true << true << 0
            << QStringList{"stat4EMOn=true", "stat4EM=0", "stat4count=1", "artifact4mainstatcat=6",
                           "artifact5mainstatcat=6", "stat5CRpercentOn=false", "stat5ERpercent=9.9", "stat5count=1"};
        // Each id is a valid main stat, but on another piece: crit rate on the sands, healing on
        // the goblet, dendro on the circlet. The starting categories 3, 8 and 6 must survive.
        QTest::newRow("main stats without a code keep their category")
            << text(reply({equipped(10000037, {none, none, none, none, none},
                                    {"FIGHT_PROP_CRITICAL", "FIGHT_PROP_HEAL_ADD", "FIGHT_PROP_GRASS_ADD_HURT"})}))
            << slotList({"ganyu"}) << 0 << true << false << 0
            << QStringList{"artifact3mainstatcat=3", "artifact4mainstatcat=8", "artifact5mainstatcat=6"};
        QTest::newRow("diy switches to theme 17")
            << text(reply({equipped(12345, {subs({sub("FIGHT_PROP_HP", 1)}), none, none, none, none})}))
            << slotList({"diy"}) << 0 << true << false << 17 << QStringList{"currentcharacter=diy", "stat1hp=1"};
        // Missing data is not an error. Piece 1 has no "flat" at all and piece 4 has null for its
        // sub stats; both are cleared to a count of 0 and the tap goes on.
        ordered_json noFlat = entry(10000037);
        noFlat["equipList"][0].erase("flat");
        noFlat["equipList"][3]["flat"]["reliquarySubstats"] = nullptr;
        QTest::newRow("a piece without flat or sub stats is reset")
            << text(reply({noFlat})) << slotList({"ganyu"}) << 0 << true << false << 0
            << QStringList{"stat1count=0", "stat1hpOn=false", "stat4count=0", "stat4EMOn=false", "artifact4mainstatcat=8"};
        // The double braces build an object with one key, not a list. Unlike null, this stops the
        // tap: piece 2 has been cleared by then and piece 3 keeps its earlier values.
        ordered_json badSubs = entry(10000037);
        badSubs["equipList"][1]["flat"]["reliquarySubstats"] = {{"appendPropId", "FIGHT_PROP_HP"}};
        QTest::newRow("sub stats not a list end the tap")
            << text(reply({badSubs})) << slotList({"ganyu"}) << 0 << true << true << 0
            << QStringList{"stat1count=0", "stat2count=0", "stat3count=1", "stat3CDpercentOn=true"};
        // The character is set and piece 1 cleared before the bad item is noticed, so its flat HP
        // of 40 is gone while piece 3 still holds its old count.
        ordered_json badItem = entry(10000037);
        badItem["equipList"][0] = "flower";
        QTest::newRow("an item that is not an object ends the tap")
            << text(reply({badItem})) << slotList({"ganyu"}) << 0 << true << true << 0
            << QStringList{"currentcharacter=ganyu", "stat1count=0", "stat1hpOn=false", "stat3count=1"};
        // Refused: nothing changes at all.
        QTest::newRow("a slot whose entry is gone")
            << text(reply({entry(10000037)})) << slotList({"ganyu", "", "", "hutao"}) << 3 << false << false << -1
            << QStringList{};
        QTest::newRow("an entry with five items")
            << text(reply({entry(10000037, 5)})) << slotList({"ganyu"}) << 0 << false << false << -1 << QStringList{};
        QTest::newRow("an entry with seven items")
            << text(reply({entry(10000037, 7)})) << slotList({"ganyu"}) << 0 << false << false << -1 << QStringList{};
        QTest::newRow("an empty slot") << text(reply({entry(10000037)})) << slotList({}) << 0 << false << false << -1
                                       << QStringList{};
        // Valid slots are 0 to 7, so 8 is the first index that has to be refused.
        QTest::newRow("a slot past the eighth") << text(reply({entry(10000037)})) << slotList({"ganyu"}) << 8 << false
                                                << false << -1 << QStringList{};
        // The entry itself is complete; the key in the slot is what gets it refused.
        QTest::newRow("a slot holding no character key")
            << text(reply({entry(10000037)})) << slotList({"nobody"}) << 0 << false << false << -1 << QStringList{};
        QTest::newRow("no reply") << QByteArray() << slotList({"ganyu"}) << 0 << false << false << -1 << QStringList{};
    }
    void apply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Slots, keys);
        QFETCH(int, k);
        QFETCH(bool, applied);
        QFETCH(bool, fails);
        QFETCH(int, theme);
        QFETCH(QStringList, fields);

        // Earlier values that make leftovers visible: piece 1 has something to clear, pieces 3 and
        // 5 have something to keep when a tap stops early. Each count matches its switches,
        // because the loop at the end also checks pieces the tap did not reach.
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("xiao");
        s.stat3CDpercent = 12.4;
        s.stat3CDpercentOn = true;
        s.stat3count = 1;
        s.artifact3mainstatcat = 3;
        s.artifact4mainstatcat = 8;
        s.stat5ERpercent = 9.9;
        s.stat5ERpercentOn = true;
        s.stat5count = 1;
        s.stat1hpOn = true;
        s.stat1hp = 40;
        s.stat1count = 1;
        const MyHomePageState before = s;
        // An empty column stands for having no import and becomes a null pointer. The fetched
        // bytes are named reply and hide the fixture function of that name inside this test.
        const auto data = reply.isEmpty() ? nullptr : parsed(ordered_json::parse(reply.toStdString()));
        // Stays -1 unless the callback runs, so a refused slot that still switched the theme would
        // be caught.
        int switched = -1;
        const ShowcaseApply result =
            setpanelfromuid(s, slotArray(keys), k, data, [&switched](int id) { switched = id; });
        QCOMPARE(result.applied, applied);
        QCOMPARE(!result.error.isEmpty(), fails);
        QCOMPARE(switched, theme);
        if (!applied)
            QCOMPARE(stateDifferences(before, s), QStringList());
        expectFields(s, fields);
        // Every counter still counts its piece's switches.
        for (int n = 1; n <= 5; ++n) {
            // Recounts the ten switches of the piece. This must hold after a tap that stopped
            // halfway too: with ATK and HP on when the error came, the count has to be 2.
            int on = 0;
            for (const char *f : {"atkpercent", "hppercent", "defpercent", "CDpercent", "CRpercent", "EM", "ERpercent",
                                  "atk", "hp", "def"})
                on += *getField<bool>(s, QStringLiteral("stat%1%2On").arg(n).arg(QLatin1String(f))) ? 1 : 0;
            QCOMPARE(*getField<int>(s, QStringLiteral("stat%1count").arg(n)), on);
        }
    }

    // Every main-stat id on each of the three pieces: the code of its column,
    // or the category left as it was (99, a code no id gives).
    void mainStatIds_data()
    {
        // The same number means different things per column: 5 is Energy Recharge on the sands,
        // physical damage on the goblet and crit rate on the circlet. A code is thus only
        // meaningful together with its piece.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("sands");
        QTest::addColumn<int>("goblet");
        QTest::addColumn<int>("circlet");
        const int keeps = 99;
        QTest::newRow("HP%") << "FIGHT_PROP_HP_PERCENT" << 1 << 1 << 1;
        QTest::newRow("ATK%") << "FIGHT_PROP_ATTACK_PERCENT" << 2 << 2 << 2;
        QTest::newRow("DEF%") << "FIGHT_PROP_DEFENSE_PERCENT" << 3 << 3 << 3;
        QTest::newRow("EM") << "FIGHT_PROP_ELEMENT_MASTERY" << 4 << 4 << 4;
        QTest::newRow("ER") << "FIGHT_PROP_CHARGE_EFFICIENCY" << 5 << keeps << keeps;
        QTest::newRow("physical") << "FIGHT_PROP_PHYSICAL_ADD_HURT" << keeps << 5 << keeps;
        QTest::newRow("pyro") << "FIGHT_PROP_FIRE_ADD_HURT" << keeps << 6 << keeps;
        QTest::newRow("hydro") << "FIGHT_PROP_WATER_ADD_HURT" << keeps << 7 << keeps;
        QTest::newRow("cryo") << "FIGHT_PROP_ICE_ADD_HURT" << keeps << 8 << keeps;
        QTest::newRow("electro") << "FIGHT_PROP_ELEC_ADD_HURT" << keeps << 9 << keeps;
        QTest::newRow("anemo") << "FIGHT_PROP_WIND_ADD_HURT" << keeps << 10 << keeps;
        QTest::newRow("geo") << "FIGHT_PROP_ROCK_ADD_HURT" << keeps << 11 << keeps;
        QTest::newRow("dendro") << "FIGHT_PROP_GRASS_ADD_HURT" << keeps << 12 << keeps;
        QTest::newRow("crit rate") << "FIGHT_PROP_CRITICAL" << keeps << keeps << 5;
        QTest::newRow("crit damage") << "FIGHT_PROP_CRITICAL_HURT" << keeps << keeps << 6;
        QTest::newRow("healing") << "FIGHT_PROP_HEAL_ADD" << keeps << keeps << 7;
        QTest::newRow("flat HP: a sub stat only") << "FIGHT_PROP_HP" << keeps << keeps << keeps;
    }
    void mainStatIds()
    {
        QFETCH(QString, id);
        QFETCH(int, sands);
        QFETCH(int, goblet);
        QFETCH(int, circlet);
        const ordered_json none = ordered_json::array();
        const std::string main = id.toStdString();
        // One character carries the same id on all three pieces, so a single call checks a whole
        // row.
        const auto data = parsed(reply({equipped(10000069, {none, none, none, none, none}, {main, main, main})}));
        MyHomePageState s;
        s.artifact3mainstatcat = 99;
        s.artifact4mainstatcat = 99;
        s.artifact5mainstatcat = 99;
        // No theme callback is given here, so the panel must also be set without one.
        QVERIFY(setpanelfromuid(s, slotArray(slotList({"tighnari"})), 0, data, {}).applied);
        QCOMPARE(s.artifact3mainstatcat, sands);
        QCOMPARE(s.artifact4mainstatcat, goblet);
        QCOMPARE(s.artifact5mainstatcat, circlet);
    }

    // Applying a slot clears each piece before filling it. Without that, the second tap would
    // raise the counts of pieces 1 and 2 from 1 to 2.
    void tappingTwiceIsTappingOnce()
    {
        const auto data = parsed(reply({equipped(10000052, {subs({sub("FIGHT_PROP_CRITICAL", 3.9)}),
                                                            subs({sub("FIGHT_PROP_ATTACK", 16)}), ordered_json::array(),
                                                            ordered_json::array(), ordered_json::array()})}));
        MyHomePageState once;
        setpanelfromuid(once, slotArray(slotList({"raiden"})), 0, data, {});
        // The second state starts as a copy of the finished first one, so anything that piles up
        // on a repeated tap shows as a difference.
        MyHomePageState twice = once;
        setpanelfromuid(twice, slotArray(slotList({"raiden"})), 0, data, {});
        QCOMPARE(stateDifferences(once, twice), QStringList());
    }
};

// The include after this line brings in the code moc generates for the class. It is needed because
// the Q_OBJECT class is defined in a source file, and it has to come after the class definition.
LUMIVANE_TEST(ShowcaseTest)
#include "showcase_test.moc"
