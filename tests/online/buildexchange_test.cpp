/*
 * Takes a build through export and import, by file and by clipboard text. Exporting turns the
 * calculator's state into UTF-8 bytes; importing decodes them, applies the record to a state and
 * reports the theme through a callback. The outcome is one of three kinds: applied, ignored when
 * there is nothing to apply, or failed with a message. In the last two cases neither the state nor
 * the theme may change.
 */
#include "buildrecordfixture.h"
#include "online/buildrecord/buildrecord.h"
#include "testregistry.h"

#include <QtTest>

class BuildExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void exportFileIsNamedAfterTheCharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("hutao") << "hutao" << "hutao.txt";
        QTest::newRow("custom") << "diy" << "diy.txt";
    }
    void exportFileIsNamedAfterTheCharacter()
    {
        QFETCH(QString, character);
        QFETCH(QString, fileName);
        MyHomePageState s;
        s.currentcharacter = character;
        const BuildFileExport file = exportBuildFile(s);
        QVERIFY(file.ok());
        QCOMPARE(file.fileName, fileName);
        QCOMPARE(file.bytes, exportdata(s).text->toUtf8());
        // The file has no byte order mark and no trailing line break, so its bytes are exactly the
        // exported text.
        QVERIFY(!file.bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(file.bytes.endsWith('}'));
    }

    // The exported file applied to a fresh calculator gives back every input.
    void exportThenImportRestoresTheSetUp()
    {
        const MyHomePageState source = changedState();
        const BuildFileExport file = exportBuildFile(source);
        MyHomePageState s;
        // Starts at a value the import is not expected to pass, so a callback that never ran shows
        // up as -1.
        int theme = -1;
        const BuildApplyOutcome outcome = importbuildfile(s, file.bytes, [&theme](int id) { theme = id; });
        QCOMPARE(outcome.kind, BuildApply::Applied);
        // Compares the states through their exported text, which covers what a record holds and
        // nothing else.
        QCOMPARE(*exportdata(s).text, *exportdata(source).text);
        QCOMPARE(theme, 4);
    }

    void decodingIsStrictUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray(R"({"a":1})") << true;
        QTest::newRow("two-byte") << QByteArray("\"\xC3\xA9\"") << true;
        QTest::newRow("lone continuation") << QByteArray("{\x80}") << false;
        QTest::newRow("invalid byte") << QByteArray("{\xFF}") << false;
        // Two bytes for a slash, which UTF-8 requires to be written as one.
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false;
        // These bytes encode U+D800, a surrogate half, which is not allowed in UTF-8.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        // E2 opens a three-byte sequence, and the third byte is missing.
        QTest::newRow("cut at the end") << QByteArray("{\xE2\x82") << false;
    }
    void decodingIsStrictUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const auto text = decodeBuildFile(bytes);
        QCOMPARE(text.has_value(), valid);
        if (valid)
            QCOMPARE(text->toUtf8(), bytes);
    }

    // Nothing to apply changes nothing and asks for nothing to be shown.
    void nothingToApplyIsIgnored_data()
    {
        QTest::addColumn<bool>("paste");
        // Separates no content from empty content: false passes an empty optional, true passes the
        // bytes even when there are none.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no clipboard text") << true << false << QByteArray();
        QTest::newRow("empty clipboard") << true << true << QByteArray();
        QTest::newRow("pick cancelled") << false << false << QByteArray();
    }
    void nothingToApplyIsIgnored()
    {
        QFETCH(bool, paste);
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        MyHomePageState s;
        bool themed = false;
        const auto theme = [&themed](int) { themed = true; };
        const BuildApplyOutcome outcome =
            paste ? pastebuild(s, present ? std::optional(QString::fromUtf8(content)) : std::nullopt, theme)
                  : importbuildfile(s, present ? std::optional(content) : std::nullopt, theme);
        QCOMPARE(outcome.kind, BuildApply::Ignored);
        QVERIFY(!themed);
        // Compared as joined names, so a failure lists the fields that changed.
        QCOMPARE(describe(changedFields(MyHomePageState{}, s)), QString());
    }

    // Text that is no record, or a file that is not text, is reported and
    // changes nothing.
    void faultyTextIsReported_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("pasted text not JSON") << true << QByteArray("abc")
                                             << "This text is not a build record: copy a build with Copy Panel or Export Data, then paste again";
        QTest::newRow("file not JSON") << false << QByteArray("abc")
                                       << "This text is not a build record: copy a build with Copy Panel or Export Data, then paste again";
        // A file holding only a line break is a reported fault, unlike an empty clipboard, which
        // is ignored.
        QTest::newRow("empty file") << false << QByteArray("\n") << "The file is empty: it holds no build record";
        // The hex escape ends at the "t", which is no hex digit, so exactly one invalid byte sits
        // inside the name.
        QTest::newRow("file not UTF-8") << false << QByteArray("{\"character\":\"hu\xFFtao\"}") << notTextMessage();
    }
    void faultyTextIsReported()
    {
        QFETCH(bool, paste);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        MyHomePageState s;
        bool themed = false;
        const auto theme = [&themed](int) { themed = true; };
        const BuildApplyOutcome outcome =
            paste ? pastebuild(s, QString::fromUtf8(content), theme) : importbuildfile(s, content, theme);
        // The same bad text must fail by either way in, and Failed, unlike Ignored, carries a
        // message to show.
        QCOMPARE(outcome.kind, BuildApply::Failed);
        QVERIFY(buildErrorText(outcome.result.problem, {}).startsWith(QLatin1String("Error: ")));
        QVERIFY(outcome.result.message.size() > 0);
        if (!message.isEmpty())
            QCOMPARE(outcome.result.message, message);
        QVERIFY(!themed);
        QCOMPARE(describe(changedFields(MyHomePageState{}, s)), QString());
    }
};

LUMIVANE_TEST(BuildExchangeTest)
#include "buildexchange_test.moc"
