#include "../online/buildrecordfixture.h"
#include "appshell.h"
#include "buildactions.h"
#include "buildlibrarymodel.h"
#include "core/data/roster.h"
#include "core/palette.h"
#include "core/theme/themetable.h"
#include "eventwaits.h"
#include "online/buildrecord/buildrecord.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "statediff.h"
#include "testregistry.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// A record the page refuses, whichever way it came and wherever it fails,
// leaves the player's set-up as it was and says why in a red bar.

namespace {

// The player's set-up before the refused record: Yae Miko with Kagura's
// Verity, two sets, and inputs of the record's every part away from their
// defaults (a text field's too).
QString yaeRecord()
{
    MyHomePageState s;
    s.currentcharacter = QStringLiteral("yae");
    s.weapon = QStringLiteral("kagura");
    s.artifactAselect = QStringLiteral("thunderbird");
    s.artifactBselect = QStringLiteral("tsuba");
    s.level = 80;
    s.eskilllv = 9;
    s.stat2CRpercent = 7.4;
    s.enemylv = 95;
    s.bennetbasicatk = 700;
    s.manualchargedatk = 3.5;
    return *exportdata(s).text;
}

// Ganyu's record, every input away from the set-up above, with one key
// replaced (or removed when `json` is empty).
QString ganyuRecordWith(const char *key, const char *json)
{
    ordered_json j = ordered_json::parse(exportdata(changedState()).text->toStdString());
    j["character"] = "ganyu";
    if (*json)
        j[key] = ordered_json::parse(json);
    else
        j.erase(key);
    return QString::fromStdString(j.dump());
}

// "Import Data" pressed and the file picked; `before` runs between the pick
// and the read.
bool pick(QmlHarness &h, const QString &file, const std::function<void()> &before = {})
{
    auto *row = need<QObject>(h, QStringLiteral("actionsRow"));
    if (!row || !QMetaObject::invokeMethod(row, "trigger", Q_ARG(QVariant, QStringLiteral("import"))))
        return false;
    auto *picker = need<QObject>(h, QStringLiteral("importFileDialog"));
    if (!picker || !QTest::qWaitFor([&] { return picker->property("visible").toBool(); }))
        return false;
    // The dialog's answer to a pick (its own view is not driven here).
    picker->setProperty("selectedFile", QUrl::fromLocalFile(file));
    if (before)
        before();
    return QMetaObject::invokeMethod(picker, "accepted") && QMetaObject::invokeMethod(picker, "close");
}

// Puts the text on the page the way the path named does.
bool bring(QmlHarness &h, const QString &path, const QString &text, const QTemporaryDir &dir)
{
    auto *row = need<QObject>(h, QStringLiteral("actionsRow"));
    if (!row)
        return false;
    if (path == QLatin1String("import")) {
        const QString name = dir.filePath(QStringLiteral("ganyu.txt"));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
            return false;
        f.close();
        return pick(h, name);
    }
    if (path == QLatin1String("copy panel")) {
        // The library card's button, then "Paste Build".
        BuildLibraryModel library;
        library.copyPanel(text);
        if (!QTest::qWaitFor([&] { return h.page->snackKind() == QLatin1String("plain"); }))
            return false;
        h.page->closeSnack();
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
    return QMetaObject::invokeMethod(row, "trigger", Q_ARG(QVariant, QStringLiteral("paste")));
}

// The red bar's text as the window draws it, once it is shown.
QString redBarShown(QmlHarness &h)
{
    auto *text = need(h, QStringLiteral("snackText"));
    auto *ground = need(h, QStringLiteral("snackBar"));
    if (!text || !ground || !QTest::qWaitFor([&] { return text->isVisible() && waitForFrame(h); }))
        return QStringLiteral("<no bar>");
    if (ground->property("color").value<QColor>().name(QColor::HexRgb).toUpper() != swatchColor(Swatch::Red, 700))
        return QStringLiteral("<not red> ") + text->property("text").toString();
    if (!shownRect(h.window()->contentItem()).contains(shownRect(text)))
        return QStringLiteral("<not inside the window> ") + text->property("text").toString();
    return text->property("text").toString();
}

} // namespace

class RecordRefusalTest : public QObject {
    Q_OBJECT

private slots:
    void refusedRecordChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bar"); // ending in "...": the bar begins so
        struct Refusal {
            const char *name;
            QString text;
            QString bar;
        };
        const QString whole = ganyuRecordWith("level", "90");
        const QString notRecord = QStringLiteral(
            "Error: This text is not a build record: copy a build with Copy Panel or Export Data, then paste again");
        const Refusal refusals[] = {
            {"not JSON", QStringLiteral("abc"), notRecord},
            {"cut short", whole.left(whole.size() / 2),
             QStringLiteral("Error: This build record is cut short or damaged: copy the whole build again")},
            {"not an object", QStringLiteral("[1]"), notRecord},
            {"the share link", QStringLiteral("https://lumivane.example/build.html?id=42"),
             QStringLiteral("Error: This is the link to a shared build, not the build: open it in a browser, press "
                            "\"Copy build\" there, then paste again")},
            {"unknown character", ganyuRecordWith("character", "\"nobody\""),
             QStringLiteral("Error: The character \"nobody\" is not one this calculator knows")},
            {"level out of range", ganyuRecordWith("level", "85"),
             QStringLiteral("Error: Character Lv 85 is not possible: one of 1, 10, 20, 30, 40, 50, 60, 70, 80, 90")},
            {"level as a real", ganyuRecordWith("level", "80.0"),
             QStringLiteral("Error: Character Lv must be a whole number, not 80.0")},
            {"constellation 9", ganyuRecordWith("Constellation", "9"),
             QStringLiteral("Error: Constellation 9 is not possible: 0 to 6")},
            {"refinement 7", ganyuRecordWith("weaponref", "7"),
             QStringLiteral("Error: Weapon Refinement 7 is not possible: 1 to 5")},
            {"main stat outside its list", ganyuRecordWith("artifact3mainstatcat", "42"),
             QStringLiteral("Error: Sands Main Stat 42 is not possible: it is none of the choices of its list")},
            {"enemy level below 1", ganyuRecordWith("enemylv", "-5"),
             QStringLiteral("Error: Enemy level -5 is not possible: 1 to 100")},
            {"unknown weapon", ganyuRecordWith("weapon", "\"excalibur\""),
             QStringLiteral("Error: The weapon \"excalibur\" is not one this calculator knows")},
            {"unknown set", ganyuRecordWith("artifactBselect", "\"nope\""),
             QStringLiteral("Error: The artifact set \"nope\" is not one this calculator knows")},
            {"sub stat missing", ganyuRecordWith("stat3EM", ""),
             QStringLiteral("Error: Sands Elemental Mastery is missing from the build record: copy the whole build again")},
            {"switch as a number", ganyuRecordWith("stat4hpOn", "1"),
             QStringLiteral("Error: Goblet HP must be on or off (true or false), not 1")},
            {"integer beyond its field", ganyuRecordWith("stat5EM", "3000000000"),
             QStringLiteral("Error: Circlet Elemental Mastery 3000000000 is not possible: 0 to 138")},
            {"enemy out of range", ganyuRecordWith("enemytype", "114"),
             QStringLiteral("Error: Enemy 114 is not possible: it is none of the choices of its list")},
            {"text field's number as text", ganyuRecordWith("bennetbasicatk", "\"500\""),
             QStringLiteral("Error: Bennet Basic atk must be a whole number, not \"500\"")},
            {"last keys: integer for a real", ganyuRecordWith("manualelementalburst", "250"),
             QStringLiteral("Error: Elemental Burst DMG% must be a number with a decimal point, not 250")},
        };
        for (const char *path : {"paste", "import", "copy panel"})
            for (const Refusal &r : refusals)
                QTest::addRow("%s: %s", path, r.name) << QString::fromLatin1(path) << r.text << r.bar;
    }
    void refusedRecordChangesNothing()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, bar);
        QTemporaryDir dir;
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        // The set-up, brought in as a player's own record is.
        QVERIFY(bring(h, QStringLiteral("paste"), yaeRecord(), dir));
        QTRY_COMPARE(h.page->state().currentcharacter, QStringLiteral("yae"));
        QVERIFY(settle());
        const MyHomePageState before = h.page->state();
        QCOMPARE(before.weapon, QStringLiteral("kagura"));
        QCOMPARE(before.bennetbasicatkcontroller, QStringLiteral("700"));
        QVERIFY(!before.manualset);
        const int theme = h.theme->themeId();
        QCOMPARE(theme, *themeForCharacter(u"yae"));
        QVERIFY(!h.page->snackVisible());
        const int rebuilds = h.page->rebuildCount();

        QVERIFY(bring(h, path, text, dir));
        const QString shown = redBarShown(h);
        if (bar.endsWith(QLatin1String("...")))
            QVERIFY2(shown.startsWith(bar.chopped(3)), qPrintable(shown));
        else
            QCOMPARE(shown, bar);
        QTRY_VERIFY(h.page->rebuildCount() > rebuilds);
        QVERIFY(settle());
        QCOMPARE(stateDifferences(before, h.page->state()).join(u' '), QString());
        QCOMPARE(h.theme->themeId(), theme);
        NEED_AS(QObject, appBarVersion, h, QStringLiteral("appBarVersion"));
        QVERIFY(appBarVersion->property("text").toString().contains(h.shell->tr(QStringLiteral("yae"))));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A refusal reads whole in the player's language on a phone, the
    // tables' "Error: " and the setting's own label included.
    void refusalReadsInTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bar");
        const QString link = QStringLiteral("https://lumivane.example/build.html?id=42");
        const QString cons = ganyuRecordWith("Constellation", "9");
        const QString sands = ganyuRecordWith("artifact3mainstatcat", "42");
        for (int width : {412, 360}) {
            QTest::addRow("zh %d link", width) << "zh_CN" << width << link
                << "错误: 这是分享配装的链接，而不是配装本身：请在浏览器中打开它，点击“复制配装”，然后再粘贴";
            QTest::addRow("ja %d link", width) << "ja" << width << link
                << "エラー: これは共有ビルドへのリンクで、ビルドそのものではありません：ブラウザで開いて「ビルドをコピー」を押してから、もう一度貼り付けてください";
            QTest::addRow("zh %d constellation", width) << "zh_CN" << width << cons
                                                        << "错误: 命之座 9 不可能：只能是 0 到 6";
            QTest::addRow("ja %d sands", width) << "ja" << width << sands
                << "エラー: 時の砂 メインステータス 42 はありえません：選択肢のどれでもありません";
            QTest::addRow("ja %d prose", width) << "ja" << width << QStringLiteral("my build")
                << "エラー: このテキストはビルドデータではありません：「パネルをコピー」か「データをエクスポート」でビルドをコピーしてから、もう一度貼り付けてください";
        }
    }
    void refusalReadsInTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(QString, bar);
        QTemporaryDir dir;
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, width == 412 ? 915 : 800));
        h.shell->setLocale(locale);
        QVERIFY(settle());
        const MyHomePageState before = h.page->state();
        QVERIFY(bring(h, QStringLiteral("paste"), text, dir));
        QCOMPARE(redBarShown(h), bar);
        QVERIFY(settle());
        QCOMPARE(stateDifferences(before, h.page->state()).join(u' '), QString());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A picked file with no text to apply says so in the player's language,
    // whole on a phone's width, and changes nothing.
    void fileWithoutTextSaysSo_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("bar");
        const QString picture = QStringLiteral("picture"); // bytes that are not UTF-8
        const QString gone = QStringLiteral("gone");       // removed between the pick and the read
        // Opens, then fails to read (as a disk or a share can).
        const QString failing = QStringLiteral("/proc/self/mem");
        QTest::newRow("picture, en") << "en" << picture << "Error: The file is not a build record: it is not text";
        QTest::newRow("picture, zh") << "zh_CN" << picture << "错误: 该文件不是配装记录：它不是文本文件";
        QTest::newRow("picture, ja") << "ja" << picture
                                     << "エラー: このファイルはビルドデータではありません（テキストではありません）";
        QTest::newRow("gone, en") << "en" << gone << "Error: The file could not be read";
        QTest::newRow("gone, zh") << "zh_CN" << gone << "错误: 无法读取该文件";
        QTest::newRow("gone, ja") << "ja" << gone << "エラー: ファイルを読み込めませんでした";
        QTest::newRow("read fails, en") << "en" << failing << "Error: The file could not be read";
    }
    void fileWithoutTextSaysSo()
    {
        QFETCH(QString, locale);
        QFETCH(QString, file);
        QFETCH(QString, bar);
        QTemporaryDir dir;
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.shell->setLocale(locale);
        QVERIFY(settle());
        const MyHomePageState before = h.page->state();
        QString name = file;
        if (!file.startsWith(u'/')) {
            name = dir.filePath(QStringLiteral("picture.txt"));
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18) == 18);
        }
        QVERIFY(pick(h, name, [&] {
            if (file == QLatin1String("gone"))
                QVERIFY(QFile::remove(name));
        }));
        QCOMPARE(redBarShown(h), bar);
        QVERIFY(settle());
        QCOMPARE(stateDifferences(before, h.page->state()).join(u' '), QString());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The picker opens where "Export Data" saves, so the file just saved is
    // there to pick; closing it unpicked says nothing.
    void importPickerOpensWhereExportSaves()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
        NEED_AS(QObject, row, h, QStringLiteral("actionsRow"));
        QVERIFY(QMetaObject::invokeMethod(row, "trigger", Q_ARG(QVariant, QStringLiteral("import"))));
        NEED_AS(QObject, picker, h, QStringLiteral("importFileDialog"));
        QTRY_VERIFY(picker->property("visible").toBool());
        QCOMPARE(picker->property("currentFolder").toUrl(), actions->exportFolder());
        const int rebuilds = h.page->rebuildCount();
        QVERIFY(QMetaObject::invokeMethod(picker, "reject"));
        QVERIFY(settle());
        QVERIFY(!h.page->snackVisible());
        QCOMPARE(h.page->rebuildCount(), rebuilds);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(RecordRefusalTest)
#include "recordrefusal_test.moc"
