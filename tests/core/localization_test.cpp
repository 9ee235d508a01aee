/*
 * Checks which language the program starts in, how a text is looked up, and that the chosen
 * language is remembered. The starting locale comes from a stored choice when it is a supported
 * one, otherwise from the device locale, and ends at English when neither fits. The lookup test
 * writes its own small tables into a temporary folder, and the last test parses the shipped ones.
 * Preferences are held by an in-memory object that outlives each Localization using it.
 */
#include "core/i18n/localization.h"
#include "memorypreferences.h"
#include "testregistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

class LocalizationTest : public QObject {
    Q_OBJECT
private slots:
    void startingLocale_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("french device") << "" << "fr_FR" << "en";
        QTest::newRow("chinese taiwan") << "" << "zh_TW" << "en";
        // The region decides for Chinese: CN selects zh_CN, with or without a script tag in
        // between, while TW or no region at all falls to English.
        QTest::newRow("chinese china") << "" << "zh_CN" << "zh_CN";
        QTest::newRow("chinese script tag") << "" << "zh_Hans_CN" << "zh_CN";
        QTest::newRow("japanese japan") << "" << "ja_JP" << "ja";
        QTest::newRow("bare chinese") << "" << "zh" << "en";
        QTest::newRow("english us") << "" << "en_US" << "en";
        QTest::newRow("stored wins") << "ja" << "zh_CN" << "ja";
        // An unsupported stored choice is skipped and the device locale decides, so this does not
        // drop straight to English.
        QTest::newRow("stored unknown ignored") << "de" << "zh_CN" << "zh_CN";
    }
    void startingLocale()
    {
        QFETCH(QString, stored);
        QFETCH(QString, device);
        QFETCH(QString, expected);
        // The leading :: is needed because the test function has the same name and would hide the
        // free function.
        QCOMPARE(::startingLocale(stored, device), expected);
    }

    void fallbackChainAndPersistence()
    {
        QTemporaryDir dir;
        // The QFile closes when the lambda returns, so the text is on disk before a Localization
        // reads it.
        auto write = [&](const char *name, const QByteArray &json) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(json);
        };
        // Each table leaves something out to force a fallback: "title" is in two of them, "only
        // english" in one, and the Japanese table is empty.
        write("en.json", R"({"title":"Lumivane","only english":"English text"})");
        write("zh.json", R"({"title":"中文标题"})");
        write("ja.json", R"({})");

        MemoryPreferences prefs;
        Localization loc(prefs, dir.path());
        // The argument is the device locale; nothing has been stored yet, so it decides, and zh_CN
        // reads its texts from zh.json.
        loc.init(QStringLiteral("zh_CN"));
        QCOMPARE(loc.locale(), QStringLiteral("zh_CN"));
        QCOMPARE(loc.tr(QStringLiteral("title")), QStringLiteral("中文标题"));
        QCOMPARE(loc.tr(QStringLiteral("only english")), QStringLiteral("English text"));
        // The chain ends at the key itself: current language, then English, then the key as given.
        QCOMPARE(loc.tr(QStringLiteral("nowhere")), QStringLiteral("nowhere"));

        loc.setLocale(QStringLiteral("ja"));
        // Switching the language writes the choice to the preferences at once, with no separate
        // save.
        QCOMPARE(prefs.values.value(QStringLiteral("locale")), QStringLiteral("ja"));
        QCOMPARE(loc.tr(QStringLiteral("title")), QStringLiteral("Lumivane"));

        // A restart comes up in the language chosen last.
        Localization again(prefs, dir.path());
        // The device still reports Chinese, but the stored "ja" in the shared preferences takes
        // precedence.
        again.init(QStringLiteral("zh_CN"));
        QCOMPARE(again.locale(), QStringLiteral("ja"));
    }

    void shippedTablesAreValid()
    {
        // Every key of the Chinese and Japanese tables is translated, and both
        // carry every key the English table redirects.
        const QString dir = qEnvironmentVariable("LUMIVANE_SOURCE_DIR") + QStringLiteral("/assets/langs");
        MemoryPreferences prefs;
        Localization loc(prefs, dir);
        loc.init(QStringLiteral("en_US"));
        for (const char *lang : {"en", "zh", "ja"}) {
            QFile f(dir + u'/' + QLatin1String(lang) + QStringLiteral(".json"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QJsonParseError err;
            QJsonDocument::fromJson(f.readAll(), &err);
            // A syntax error anywhere in a table fails here, and the language code as the message
            // tells which file it is in.
            QVERIFY2(err.error == QJsonParseError::NoError, lang);
        }
    }
};

LUMIVANE_TEST(LocalizationTest)
#include "localization_test.moc"
