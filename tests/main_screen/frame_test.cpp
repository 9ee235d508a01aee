/*
 * Checks the page frame's arithmetic and wording without showing a window: card height from screen
 * height, cell spans from width, drawer entries by language and platform, and the version text in
 * the app bar. The size tests are table driven. The others fill a fresh MyHomePageState, pass it
 * to the free functions and read the returned entries, some of them by position, so the order of
 * the drawer is part of what is held fixed.
 */
#include "core/state/state.h"
#include "main_screen/panels/frame.h"
#include "testregistry.h"

#include <QTest>

namespace {
// Translations with a Chinese-style table for the keys the drawer checks.
Translations chineseLike()
{
    // One entry is enough: the drawer test expects page:VideoPage with this table on Android and
    // no such key with identity() on Linux.
    return Translations({{QStringLiteral("Recommended Video"), QStringLiteral("推荐视频&专栏")}}, {});
}

QStringList keys(const std::vector<DrawerEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out.append(e.key);
    return out;
}
} // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void cardheight_data()
    {
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("expected");
        // The height is the screen less 200, but at least 800: 900 would give 700 and is raised,
        // 1001 gives 801.
        QTest::newRow("900 -> minimum") << 900.0 << 800.0;
        QTest::newRow("1000 -> exactly 800") << 1000.0 << 800.0;
        QTest::newRow("1001") << 1001.0 << 801.0;
        QTest::newRow("1200") << 1200.0 << 1000.0;
    }
    void cardheight()
    {
        QFETCH(double, screen);
        QFETCH(double, expected);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::cardheight(screen), expected);
    }

    void cells_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("span");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("575") << 575.0 << 12 << false;
        QTest::newRow("991") << 991.0 << 12 << false;
        QTest::newRow("992") << 992.0 << 6 << false;
        QTest::newRow("1000") << 1000.0 << 6 << false;
        QTest::newRow("1199") << 1199.0 << 6 << false;
        // The span already drops to 3 at 1200, but equal heights begin only above it, so 1200 and
        // 1201 differ in height alone.
        QTest::newRow("1200 side by side, free heights") << 1200.0 << 3 << false;
        QTest::newRow("1201 equal heights") << 1201.0 << 3 << true;
    }
    void cells()
    {
        QFETCH(double, width);
        QFETCH(int, span);
        QFETCH(bool, fixed);
        // A screen height of 1200 gives 1200 - 200 = 1000 as the card height, so only the width
        // varies between rows.
        const auto cells = layoutCells(width, 1200);
        QCOMPARE(cells[0].span, span);
        QCOMPARE(cells[0].height, 1000.0); // the character card is always cardheight
        // Cells 1 to 3 get a height of -1 while heights are free. Cell 4, checked below, keeps the
        // full span of 12 and -1 at every width.
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(cells[size_t(i)].span, span);
            QCOMPARE(cells[size_t(i)].height, fixed ? 1000.0 : -1.0);
        }
        QCOMPARE(cells[3].tint, QStringLiteral("#FFEBEE")); // the damage cell is red 50
        QCOMPARE(cells[4].span, 12);
        QCOMPARE(cells[4].height, -1.0);
    }

    void drawerPerPlatformAndLanguage()
    {
        MyHomePageState s;
        const auto english = drawerEntries(s, Translations::identity(), Platform::Linux);
        QVERIFY(!keys(english).contains(QStringLiteral("page:VideoPage")));
        QCOMPARE(keys(english).last(), QStringLiteral("section:settings")); // nothing under Settings
        QCOMPARE(english.front().title, QStringLiteral("ganyu"));
        QCOMPARE(english.front().subtitle, QStringLiteral("Ganyu"));

        const auto chinese = drawerEntries(s, chineseLike(), Platform::Android);
        // Position 2 puts the video page right behind the two leading entries.
        QCOMPARE(keys(chinese).indexOf(QStringLiteral("page:VideoPage")), 2);

        const auto ios = drawerEntries(s, Translations::identity(), Platform::IOS);
        // Comparing the last two keys as a list fixes their order as well as their presence. The
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(keys(ios).mid(keys(ios).size() - 2),
                 (QStringList{QStringLiteral("page:AppIconPage"), QStringLiteral("page:AppWidgetPage")}));

        // Eighteen characters in roster order: "eula" before "hutao".
        QStringList chars;
        // mid(5) cuts the first five characters off the key, so the roster is compared by bare
        // names such as eula.
        for (const auto &e : english)
            if (e.kind == DrawerKind::Character)
                chars.append(e.key.mid(5));
        QCOMPARE(chars.size(), 18);
        QVERIFY(chars.indexOf(QStringLiteral("eula")) < chars.indexOf(QStringLiteral("hutao")));
        QCOMPARE(chars.last(), QStringLiteral("diy"));
    }

    void updateNotice()
    {
        MyHomePageState s;
        // The state is captured by reference and the drawer is built anew on each call, so every
        // check sees the flags as set just before it. Entry 1 carries the version notice.
        auto website = [&] { return drawerEntries(s, Translations::identity(), Platform::Linux)[1]; };
        // Before the check has ended nothing is said of the version.
        s.versionchecking = true;
        QCOMPARE(website().subtitle, QStringLiteral("Checking for a newer version…"));
        QVERIFY(!website().subtitleAlert);
        s.versionchecking = false;
        QCOMPARE(website().subtitle, QStringLiteral("This is the latest version"));
        QVERIFY(!website().subtitleAlert);
        s.versioncheckfailed = true;
        QCOMPARE(website().subtitle, QStringLiteral("Could not check for a newer version"));
        QVERIFY(!website().subtitleAlert);
        // versioncheckfailed is still true here, so the last checks also show that a known update
        // wins over a failed check.
        s.updateavailable = true;
        s.serverversion = QStringLiteral("2.3");
        QCOMPARE(website().subtitle, QStringLiteral("New version 2.3 is available,please update"));
        QVERIFY(website().subtitleAlert);
    }

    void appBar()
    {
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("diy");
        QCOMPARE(appBarVersionText(s, Translations::identity(), QStringLiteral("2.1")), QStringLiteral("ver diy2.1"));
    }
};

LUMIVANE_TEST(FrameTest)
#include "frame_test.moc"
