/*
 * Checks that JSON text is refused when it is too long, too deeply nested or has too many keys in
 * one object, and that accepted text parses as usual. Each small row sits on or just past one
 * limit, and a long list shows that the key limit applies to each object.
 */
#include "online/json/boundedjson.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

// The bounds are checked on the raw text before it is parsed: only brackets,
// braces and colons outside strings count, whatever the strings hold.
class BoundedJsonTest : public QObject {
    Q_OBJECT
private slots:
    void bounds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal"); // empty: parsed

        QTest::newRow("three levels") << QByteArray("[[{\"a\":1}]]") << QString();
        QTest::newRow("four levels") << QByteArray("[[[[]]]]") << "nests deeper than 3 levels";
        // Four keys in all, but two in each object, so the limit of 2 holds.
        QTest::newRow("two keys, and two in an inner object")
            << QByteArray(R"({"a":{"x":1,"y":2},"b":2})") << QString();
        QTest::newRow("three keys") << QByteArray(R"({"a":1,"b":2,"c":3})") << "more than 2 keys";
        // The outer count must survive the inner object: "a", "b" and "c" make three.
        QTest::newRow("three keys after an inner object")
            << QByteArray(R"({"a":{"x":1},"b":2,"c":3})") << "more than 2 keys";
        QTest::newRow("brackets and colons inside strings")
            << QByteArray("{\"a:b:c\":\"[[[[{{{{::::\",\"b\":\"]]]]\"}") << QString();
        QTest::newRow("an escaped quote inside a string")
            << QByteArray("{\"a\":\"\\\":[[[[\",\"b\":1}") << QString();
        // The second backslash is escaped, so the next quote ends the string. The brace and three
        // brackets after it make four levels.
        QTest::newRow("an escaped backslash ends before the quote")
            << QByteArray(R"({"a":"\\","b":[[[1]]]})") << "nests deeper than 3 levels";
        // 1022 letters and two quotes make exactly 1024 bytes.
        QTest::newRow("exactly the byte limit")
            << QByteArray("\"") + QByteArray(1022, 'x') + "\"" << QString();
        QTest::newRow("one byte over the limit")
            << QByteArray("\"") + QByteArray(1023, 'x') + "\"" << "longer than 1024 bytes";
        QTest::newRow("not JSON") << QByteArray("[1,]") << "parse error";
        // Closing brackets before any opening one must reach the parser's own error.
        QTest::newRow("closing more than was opened") << QByteArray("]]]]{\"a\":1}") << "parse error";
    }
    void bounds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);
        // A marker value shows that a refusal leaves the output as it was.
        nlohmann::ordered_json out = "untouched";
        QString error;
        const bool ok = parseBoundedJson(text, {1024, 3, 2}, out, &error);
        QCOMPARE(ok, refusal.isEmpty());
        if (ok) {
            QVERIFY(out == nlohmann::ordered_json::parse(text.constData()));
        } else {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY(out == nlohmann::ordered_json("untouched"));
        }
    }

    // A list of many small objects is read whole: every object is kept.
    void listOfObjects()
    {
        QByteArray text = "[{}";
        for (int i = 1; i < 300000; ++i)
            text += i % 2 ? ",{\"k\":1}" : ",{}";
        text += ']';
        nlohmann::ordered_json out;
        // The list holds 150000 keys in all, far above 1024, but at most one in each object.
        QVERIFY(parseBoundedJson(text, {4 * 1024 * 1024, 64, 1024}, out));
        QCOMPARE(out.size(), std::size_t(300000));
        QVERIFY(out[299999] == nlohmann::ordered_json::parse(R"({"k":1})"));
    }
};

LUMIVANE_TEST(BoundedJsonTest)
#include "boundedjson_test.moc"
