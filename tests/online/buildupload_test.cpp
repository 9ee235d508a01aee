/*
 * Checks how a build is shared, without any network traffic: the upload request, the reading of
 * the server's reply and the link made from the returned id. The request wraps the record as a
 * string inside a JSON body and carries the token just for servers that qualify. A reply is judged
 * by its status first and its body second. Links go through a translation function, so a table can
 * replace the address.
 */
#include "online/rest/buildupload.h"
#include "testregistry.h"

#include <QtTest>
#include <nlohmann/json.hpp>

namespace {
// Holds a whole real and a text with quotes in it, the two things that careless embedding would
// alter.
const QByteArray kRecord = "{\"character\":\"hutao\",\"a\":1.0,\"t\":\"\\\"q\\\"\"}";
// The record as a JSON string: each quote gains a backslash and each backslash is doubled, so \"
// turns into \\\". The 1.0 stays as it is because the record is embedded as text and not as an
// object.
const QByteArray kBody = "{\"data\":{\"character\":\"hutao\",\"buildinfo\":\"{\\\"character\\\":\\\"hutao\\\",\\\"a\\\":1.0,\\\"t\\\":\\\"\\\\\\\"q\\\\\\\"\\\"}\"}}";
} // namespace

class BuildUploadTest : public QObject {
    Q_OBJECT

private slots:
    void bodyAndHeaders()
    {
        const RestConfig config{QStringLiteral("https://api.example"), QStringLiteral("https://site.example"),
                                QStringLiteral("ab12")};
        const QString record = QString::fromUtf8(kRecord);
        const auto request = buildUploadRequest(config, QStringLiteral("hutao"), record);
        QVERIFY(request);
        QCOMPARE(request->url, QUrl(QStringLiteral("https://api.example/api/dbuilds/")));
        // Compact, "data" alone at the top, the record as an escaped string.
        QCOMPARE(request->body, kBody);
        // Decoding the string once must return the record character by character.
        const auto decoded = nlohmann::json::parse(request->body.toStdString());
        QCOMPARE(QString::fromStdString(decoded["data"]["buildinfo"].get<std::string>()), record);
        // The size is checked before indexing; the comparisons below also fix the order of the
        // headers.
        QCOMPARE(request->headers.size(), 2);
        QCOMPARE(request->headers[0].first, QByteArray("content-type"));
        QCOMPARE(request->headers[0].second, QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(request->headers[1].first, QByteArray("Authorization"));
        QCOMPARE(request->headers[1].second, QByteArray("Bearer ab12"));
        QVERIFY(!request->tokenWithheld);
    }

    // The token goes out over https to a named host, or over plain http if the host is this
    // machine.
    void tokenTravelsOnlyWhereSafe_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("sent");
        QTest::newRow("https") << "https://api.example" << true;
        QTest::newRow("loopback v4") << "http://127.0.0.1:1337" << true;
        // The whole IPv4 loopback range counts, not just its usual first address.
        QTest::newRow("loopback range") << "http://127.0.0.9:80" << true;
        QTest::newRow("localhost") << "http://localhost:1337" << true;
        QTest::newRow("loopback v6") << "http://[::1]:1337" << true;
        QTest::newRow("plain http") << "http://api.example" << false;
        // An address in a local network is still another machine, so plain http does not qualify.
        QTest::newRow("private address") << "http://192.168.1.2" << false;
        // A loopback host does not help when the scheme is neither http nor https.
        QTest::newRow("not a web address") << "ftp://127.0.0.1" << false;
    }
    void tokenTravelsOnlyWhereSafe()
    {
        QFETCH(QString, server);
        QFETCH(bool, sent);
        const auto request = buildUploadRequest({server, {}, QStringLiteral("ab12")}, QStringLiteral("ganyu"), QStringLiteral("{}"));
        // A withheld token does not prevent the request: it is still built, with one header fewer
        // and tokenWithheld set for the caller.
        QVERIFY(request);
        QCOMPARE(request->tokenWithheld, !sent);
        QCOMPARE(request->headers.size(), sent ? 2 : 1);
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        // A numeric id is handed on as text, 57 as "57".
        QTest::newRow("200 with a number") << 200 << QByteArray(R"({"data":{"id":57,"attributes":{}},"meta":{}})")
                                           << int(UploadOutcome::Shared) << "57";
        // The id is kept raw here, space included; shareLink does the escaping.
        QTest::newRow("200 with a text id") << 200 << QByteArray(R"({"data":{"id":"a b"}})") << int(UploadOutcome::Shared) << "a b";
        // Success means exactly 200: a 201 is refused even though its body has a usable id.
        QTest::newRow("201 is refused") << 201 << QByteArray(R"({"data":{"id":1}})") << int(UploadOutcome::Refused) << "";
        QTest::newRow("401") << 401 << QByteArray("{}") << int(UploadOutcome::Refused) << "";
        QTest::newRow("500 not JSON") << 500 << QByteArray("oops") << int(UploadOutcome::Refused) << "";
        // The same body under status 500 is Refused; Unreadable is kept for a 200 whose content
        // yields no id.
        QTest::newRow("200 not JSON") << 200 << QByteArray("oops") << int(UploadOutcome::Unreadable) << "";
        QTest::newRow("200 an array") << 200 << QByteArray("[]") << int(UploadOutcome::Unreadable) << "";
        QTest::newRow("200 without data") << 200 << QByteArray("{}") << int(UploadOutcome::Unreadable) << "";
        // Not a link to "?id=null": there is no build to share.
        QTest::newRow("200 without id") << 200 << QByteArray(R"({"data":{}})") << int(UploadOutcome::Unreadable) << "";
        QTest::newRow("200 with a null id") << 200 << QByteArray(R"({"data":{"id":null}})") << int(UploadOutcome::Unreadable) << "";
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, id);
        const UploadOutcome out = readUploadReply(status, body);
        QCOMPARE(int(out.kind), kind);
        QCOMPARE(out.buildId, id);
    }

    void shareLinks()
    {
        const QString site = QStringLiteral("https://site.example");
        // Returns the key itself, as if no translation existed.
        const Translate identity = [](const QString &key) { return key; };
        QCOMPARE(shareLink(identity, site, QStringLiteral("42")), QStringLiteral("https://site.example/build.html?id=42"));
        // An id cannot add to the address.
        QCOMPARE(shareLink(identity, site, QStringLiteral("1&x=y#z")),
                 QStringLiteral("https://site.example/build.html?id=1%26x%3Dy%23z"));
        // A table can send the page elsewhere; the failure text has its own key.
        const Translate redirect = [](const QString &key) {
            if (key == QLatin1String("https://site.example/build.html?id="))
                return QStringLiteral("https://mirror.example/b?id=");
            // This key differs from the one above by its leading space, so the link and the
            // failure text can be translated separately.
            if (key == QLatin1String(" https://site.example/build.html?id="))
                return QStringLiteral(" (mirror) ");
            return key;
        };
        // The address up to "id=" is looked up as one key and the id is appended to the result.
        QCOMPARE(shareLink(redirect, site, QStringLiteral("7")), QStringLiteral("https://mirror.example/b?id=7"));
        // Joined from three parts: the untranslated "Could not launch", the replaced " (mirror) "
        // with its own spaces, and the id.
        QCOMPARE(shareLinkFailure(redirect, site, QStringLiteral("7")), QStringLiteral("Could not launch (mirror) 7"));
        QCOMPARE(shareLinkFailure(identity, site, QStringLiteral("7")),
                 QStringLiteral("Could not launch https://site.example/build.html?id=7"));
    }
};

LUMIVANE_TEST(BuildUploadTest)
#include "buildupload_test.moc"
