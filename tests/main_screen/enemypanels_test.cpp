/*
 * Checks the enemy side of the main screen: the resistance columns, the enemy drop-down, the level
 * and DEF sliders and the texts beside them. Tests of derived numbers go through built(), which
 * stores the settings and then runs the build pass, so they read what the damage code leaves in
 * the state. Drop-down and slider tests need no pass and use a bare state, handing a control
 * descriptor to resolveControl for display or to applyControl for storing. Slots ending in _data
 * supply the rows that Qt Test feeds one by one to the slot of the same name.
 */
#include "characterfixture.h"
#include "core/data/enemies.h"
#include "core/data/roster.h"
#include "core/i18n/localization.h"
#include "core/state/state.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/panels/enemypanels.h"
#include "main_screen/stats/buildpass.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Settings are stored before the pass runs, because the pass derives resistances, multipliers and
// damage from them; fields stored afterwards would leave those results stale. Settings left out
// keep the state's defaults, so an empty map gives the default enemy.
MyHomePageState built(const QString &character, const QVariantMap &settings)
{
    MyHomePageState s;
    s.currentcharacter = character;
    s.lastcharacter = character;
    storeFields(s, settings);
    runBuildPass(s, rosterEntry(character)->color);
    return s;
}

// Flattens the columns to their value texts in view order, so one comparison covers both the
// numbers and their positions.
QStringList values(const EnemyPanelsView &view)
{
    QStringList out;
    for (const ResistanceColumn &c : view.columns)
        out << c.value;
    return out;
}

// Returns each key unchanged, so label tests compare against the untranslated keys and do not
// depend on a language table.
Translate identity()
{
    return [](const QString &key) { return key; };
}

} // namespace

class EnemyPanelsTest : public QObject {
    Q_OBJECT
private slots:
    // The eight columns, Physical to Geo, show each resistance after every
    // active reduction, as stored.
    void resistances_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("shown");

        // Baseline for the rows below: this enemy has 10 everywhere, so the amount of each
        // reduction can be read off as the distance from 10.
        QTest::newRow("the first enemy, nothing on")
            << "ganyu" << QVariantMap{{"enemytype", 1}}
            << QStringList{"10", "10", "10", "10", "10", "10", "10", "10"};
        QTest::newRow("ruin guard") << "ganyu" << QVariantMap{{"enemytype", 2}}
                                    << QStringList{"70", "10", "10", "10", "10", "10", "10", "10"};
        // Takes 40 from pyro, hydro, electro and cryo, so 10 - 40 = -30. Physical, dendro, anemo
        // and geo keep their 10. The result is shown negative and not cut off at zero.
        QTest::newRow("viridescent venerer below zero")
            << "ganyu" << QVariantMap{{"enemytype", 1}, {"vsetOn", true}}
            << QStringList{"10", "-30", "-30", "10", "-30", "10", "-30", "10"};
        // The shield takes 20 from each column, physical included: 10 - 20 = -10.
        QTest::newRow("zhongli's shield lowers all eight")
            << "ganyu" << QVariantMap{{"enemytype", 1}, {"zhonglieOn", true}}
            << QStringList{"-10", "-10", "-10", "-10", "-10", "-10", "-10", "-10"};
        QTest::newRow("xiangling's constellation 1 on her own pyro")
            << "xiangling" << QVariantMap{{"enemytype", 1}, {"xianglingc1On", true}}
            << QStringList{"10", "-5", "10", "10", "10", "10", "10", "10"};
        // Dendro loses 30, so 10 - 30 = -20.
        QTest::newRow("deepwood memories on dendro alone")
            << "ganyu" << QVariantMap{{"enemytype", 1}, {"deepwood4On", true}}
            << QStringList{"10", "10", "10", "-20", "10", "10", "10", "10"};
        // Reductions add up. Pyro starts at 999 and shows 999 - 40 - 20 - 15 - 30 = 894. Hydro,
        // electro and cryo show 10 - 40 - 20 - 30 = -80, and the other four, which the set bonus
        // does not touch, 10 - 20 - 30 = -40.
        QTest::newRow("immune pyro slime, every reduction on")
            << "xiangling"
            << QVariantMap{{"enemytype", 5}, {"vsetOn", true}, {"zhonglieOn", true}, {"xianglingc1On", true},
                           {"manualresdebuffOn", true}, {"manualresdebuff", 30}}
            << QStringList{"-40", "894", "-80", "-40", "-80", "-40", "-80", "-40"};
    }
    void resistances()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, shown);
        const EnemyPanelsView view = enemyPanels(built(character, settings), Translations::identity());
        QCOMPARE(values(view), shown);
        QCOMPARE(view.resistanceTitle, QStringLiteral("EnemyResistance Panel"));
        QCOMPARE(view.defenceTitle, QStringLiteral("EnemyDefence Panel"));
    }

    // However far it is reduced, an immune element deals nothing: its
    // multiplier and the reactions that use it stay at 0.
    void immuneElementStaysImmune()
    {
        // The manual reduction of 200 is far above the 30 used in the table, to show that immunity
        // does not depend on how little is taken off. Pyro still stands at 724 after all four
        // reductions.
        const MyHomePageState s = built("xiangling", {{"enemytype", 5}, {"vsetOn", true}, {"zhonglieOn", true},
                                                      {"xianglingc1On", true}, {"manualresdebuffOn", true},
                                                      {"manualresdebuff", 200}});
        QCOMPARE(s.enemyPyroresv, 999 - 40 - 20 - 15 - 200);
        // Unlike the displayed resistance above, this is the factor that damage is multiplied by.
        // A fuzzy comparison with 0.0 passes for an exact zero only, so a tiny leftover would fail
        // here.
        QCOMPARE(s.enemyPyrores, 0.0);
        QCOMPARE(s.overloadDMG, 0.0);
        QCOMPARE(s.swirlDMGonPyro, 0.0);
        // Guards against a pass that zeroes every reaction: swirl on an element the enemy is not
        // immune to must still deal damage.
        QVERIFY(s.swirlDMGonHydro > 0);
    }

    void columnLabelsAndColours()
    {
        // Only Pyro has a translation, which shows that the label is looked up by the capitalised
        // name while the column key stays the lower-case "pyro".
        const Translations tr({{"Pyro", "火"}}, {});
        const EnemyPanelsView view = enemyPanels(built("ganyu", {}), tr);
        // QCOMPARE leaves the test on failure, so the fixed indexes below are reached only when
        // all eight columns exist.
        QCOMPARE(view.columns.size(), std::size_t(8));
        QStringList keys;
        for (const ResistanceColumn &c : view.columns)
            keys << c.key;
        QCOMPARE(keys, (QStringList{"physical", "pyro", "hydro", "dendro", "electro", "anemo", "cryo", "geo"}));
        QCOMPARE(view.columns[0].colour, QStringLiteral("#000000"));
        QCOMPARE(view.columns[1].label, QStringLiteral("火"));
        QCOMPARE(view.columns[1].colour, QStringLiteral("#F44336")); // red
        QCOMPARE(view.columns[6].colour, QStringLiteral("#BBDEFB")); // blue, shade 100
    }

    // The drop-down offers the 113 enemies by name in key order; the stored
    // type picks the item, and a type outside the table picks none.
    void enemyDropDown_data()
    {
        QTest::addColumn<int>("enemytype");
        QTest::addColumn<int>("currentIndex");
        // Enemy keys start at 1 and item positions at 0, so key 113 sits at position 112. Keys 0
        // and 114 lie just outside either end and must give -1, not the nearest item.
        QTest::newRow("first") << 1 << 0;
        QTest::newRow("second") << 2 << 1;
        QTest::newRow("last") << 113 << 112;
        QTest::newRow("beyond the table") << 114 << -1;
        QTest::newRow("zero") << 0 << -1;
    }
    void enemyDropDown()
    {
        QFETCH(int, enemytype);
        QFETCH(int, currentIndex);
        MyHomePageState s;
        s.enemytype = enemytype;
        // Translates one name and passes the rest through, so the first item proves that names go
        // through the translator and the second that an untranslated name falls back to its key.
        const Translate tr = [](const QString &key) {
            return key == u"Hilichurl" ? QStringLiteral("丘丘人") : key;
        };
        const ResolvedControl r = resolveControl(enemyTypeControl(), s, tr);
        QCOMPARE(r.kind, ControlKind::DropDown);
        QCOMPARE(r.label, QStringLiteral("Enemytype: "));
        QCOMPARE(r.items.size(), 113);
        QCOMPARE(r.items[0].text, QStringLiteral("丘丘人"));
        QCOMPARE(r.items[1].text, QStringLiteral("Ruin Guard"));
        QCOMPARE(r.items[112].value, 113);
        QCOMPARE(r.items[112].text, QStringLiteral("Shadowy Husk: Standard Bearer"));
        QCOMPARE(r.currentIndex, currentIndex);
    }

    void choosingAnEnemyStoresItsKey()
    {
        MyHomePageState s;
        // The 2 is an enemy key, not a position in the list; as a position it would mean the third
        // enemy. The result must also ask for a rebuild, since the resistances depend on the
        // chosen enemy.
        const DispatchResult r = applyControl(s, enemyTypeControl(), 2);
        QVERIFY(r.ok());
        QVERIFY(r.rebuild);
        QCOMPARE(s.enemytype, 2);
    }

    // Both sliders are continuous and store the position truncated.
    void slidersTruncate_data()
    {
        QTest::addColumn<int>("slider"); // 0 level, 1 DEF input
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("stored");
        // Fractions above one half tell truncation from rounding: 37.83 must store 37, where
        // rounding would give 38, and 99.999 must store 99, so 100 is reached only at the very
        // end.
        QTest::newRow("level between 37 and 38") << 0 << 37.83 << 37;
        QTest::newRow("level left end") << 0 << 1.0 << 1;
        QTest::newRow("level just short of the end") << 0 << 99.999 << 99;
        QTest::newRow("level right end") << 0 << 100.0 << 100;
        QTest::newRow("DEF input left end") << 1 << 0.0 << 0;
        QTest::newRow("DEF input 42.7") << 1 << 42.7 << 42;
        QTest::newRow("DEF input right end") << 1 << 100.0 << 100;
    }
    void slidersTruncate()
    {
        QFETCH(int, slider);
        QFETCH(double, position);
        QFETCH(int, stored);
        // The row's number is the control's position in enemyDefenceControls(), level first and
        // DEF input second, so reordering that list breaks the pairing with the field compared
        // below.
        const ControlDescriptor c = enemyDefenceControls().at(std::size_t(slider));
        QVERIFY(c.range.continuous());
        MyHomePageState s;
        QVERIFY(applyControl(s, c, position).ok());
        QCOMPARE(slider == 0 ? s.enemylv : s.enemydefinput, stored);
    }

    // The DEF text shows the reduction the damage uses, the slider the input.
    void defenceLabels_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("levelLabel");
        QTest::addColumn<QString>("defLabel");
        QTest::addColumn<double>("defPosition");

        // An empty map shows the state's own defaults: level 80 and no DEF reduction.
        QTest::newRow("defaults") << QVariantMap{} << "EnemyLv: 80" << "EnemyDefenceDebuff%: 0%" << 0.0;
        QTest::newRow("ayaka's constellation 4 with the slider at 0")
            << QVariantMap{{"ayakac4On", true}} << "EnemyLv: 80" << "EnemyDefenceDebuff%: 30%" << 0.0;
        // Text and slider part here: the text shows 100 + 30 = 130%, beyond the slider's end,
        // while the slider stays on the stored input of 100. Feeding the total back into the
        // slider would count the constellation twice.
        QTest::newRow("input at the right end with constellation 4")
            << QVariantMap{{"ayakac4On", true}, {"enemydefinput", 100}, {"enemylv", 93}} << "EnemyLv: 93"
            << "EnemyDefenceDebuff%: 130%" << 100.0;
    }
    void defenceLabels()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, levelLabel);
        QFETCH(QString, defLabel);
        QFETCH(double, defPosition);
        // Built with a full pass because the DEF text includes the constellation's share, not just
        // the stored input.
        const MyHomePageState s = built("ayaka", settings);
        const std::vector<ControlDescriptor> controls = enemyDefenceControls();
        const ResolvedControl level = resolveControl(controls[0], s, identity());
        const ResolvedControl def = resolveControl(controls[1], s, identity());
        QCOMPARE(level.label, levelLabel);
        QCOMPARE(level.sliderPosition, double(s.enemylv));
        QCOMPARE(level.valueText, QString::number(s.enemylv));
        QCOMPARE(def.label, defLabel);
        QCOMPARE(def.sliderPosition, defPosition);
    }
};

// The moc include has to stay at the end of this source, since the Q_OBJECT class is defined here
// and not in a header.
LUMIVANE_TEST(EnemyPanelsTest)
#include "enemypanels_test.moc"
