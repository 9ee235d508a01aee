#include "buildrecordfixture.h"
#include "online/buildrecord/buildrecord.h"
#include "online/showcase/showcase.h"
#include "statediff.h"
#include "testregistry.h"

#include <QTest>

// Text from outside (a paste, a file, a server or showcase reply) that no
// writer makes: the readers refuse it whole, quickly, and without touching
// the state.
namespace {
QByteArray nested(int depth, const QByteArray &inner = "1")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// A list of many small objects: reading one once took quadratic time.
QByteArray manyObjects(int count)
{
    QByteArray out = "[{}";
    for (int i = 1; i < count; ++i)
        out += ",{}";
    return out + ']';
}

QByteArray manyKeys(int count)
{
    QByteArray out = R"({"character":"ganyu")";
    for (int i = 0; i < count; ++i)
        out += ",\"k" + QByteArray::number(i) + "\":0";
    return out + '}';
}
} // namespace

class OutsideInputTest : public QObject {
    Q_OBJECT
private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");     // where reading stopped
        QTest::addColumn<QString>("message"); // a part of the message

        // Writing the value into the message once walked all of it: a deep
        // enough value overflowed the stack.
        QTest::newRow("a deeply nested character")
            << QByteArray(R"({"character":)") + nested(100000) + '}' << QString() << "far larger than a build record";
        QTest::newRow("a deeply nested value later on")
            << QByteArray(R"({"character":"ganyu","level":)") + nested(70) + '}' << QString() << "far larger than a build record";
        QTest::newRow("nesting within bounds reaches the key")
            << QByteArray(R"({"character":"ganyu","level":)") + nested(60) + '}' << "level" << "must be a whole number";
        // Each key of an ordered object is looked up among the earlier ones.
        QTest::newRow("an object of 50000 keys") << manyKeys(50000) << QString() << "far larger than a build record";
        QTest::newRow("1000 keys are read") << manyKeys(1000) << "level" << "is missing from the build record";
        QTest::newRow("a list of 300000 objects")
            << QByteArray(R"({"character":"ganyu","level":)") + manyObjects(300000) + '}' << "level" << "must be a whole number";
        QTest::newRow("more than a mebibyte")
            << QByteArray(R"({"character":"ganyu",)") + QByteArray(1100000, ' ') + "}" << QString() << "far larger than a build record";
    }
    void records()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, message);
        MyHomePageState s;
        const MyHomePageState before = s;
        int theme = -1;
        const SetBuildResult result = setbuild(s, QString::fromUtf8(text), theme);
        QVERIFY(!result.ok);
        QCOMPARE(result.key, key);
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
        if (key.isEmpty()) {
            QCOMPARE(stateDifferences(before, s), QStringList());
            QCOMPARE(theme, -1);
        }
    }

    void showcaseReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::newRow("deep nesting") << QByteArray(R"({"avatarInfoList":)") + nested(100000) + '}' << false;
        QTest::newRow("60 levels") << QByteArray(R"({"avatarInfoList":)") + nested(60) + '}' << true;
        QTest::newRow("an object of 50000 keys") << manyKeys(50000) << false;
        QTest::newRow("a list of a million objects")
            << QByteArray(R"({"avatarInfoList":)") + manyObjects(1000000) + '}' << true;
        QTest::newRow("past the size limit") << QByteArray("{\"a\":\"") + QByteArray(kShowcaseReplyLimit, 'x') + "\"}" << false;
    }
    void showcaseReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        const ShowcaseReplyRead result = readShowcaseReply(200, body);
        QCOMPARE(result.kind == ShowcaseReplyRead::Kind::Data, read);
        if (read) {
            MyHomePageState s;
            s.uiddata = result.data;
            filluidcharacters(s);
            QCOMPARE(s.uidcharacters, UidCharacterSlots{});
        }
    }
};

LUMIVANE_TEST(OutsideInputTest)
#include "outsideinput_test.moc"
