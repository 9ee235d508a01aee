/*
 * Checks the team buffs tile from its table of controls through to the computed totals, without
 * building any widgets. Taps and typed text go in through applyControl(), which changes a
 * MyHomePageState; resolveControl() and controlLines() then turn that state back into the labels,
 * selections and rows a user would see. Totals change with runBuildPass(), so the test that
 * compares them runs the pass once before its changes and once after. Tests build their own state,
 * so none depends on another's order.
 */
#include "characterfixture.h"
#include "core/i18n/localization.h"
#include "core/lookup.h"
#include "core/state/state.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/handlers/textrules.h"
#include "main_screen/panels/optionspanel.h"
#include "main_screen/panels/usualbuffstile.h"
#include "main_screen/stats/buildpass.h"
#include "memorypreferences.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Brackets show that a text went through translation.
const Translate kTr = [](const QString &key) { return u'[' + key + u']'; };

// Looks a control up by its id without the "usualBuffs/" prefix, for example "flagchip:pyro2On".
// The result refers into the list behind usualBuffsControls(), so that list has to outlive the
// call.
const ControlDescriptor &buffControl(const QString &id)
{
    for (const ControlDescriptor &c : usualBuffsControls())
        if (c.id == QStringLiteral("usualBuffs/") + id)
            return c;
    // Ends the whole test run, so a misspelt id cannot pass as an unselected chip and no return
    // value is needed here.
    qFatal("no control %s", qPrintable(id));
}

// The selection every chip of the tile shows, by id.
QVariantMap shownSelections(const MyHomePageState &s, const QStringList &ids)
{
    QVariantMap out;
    for (const QString &id : ids)
        out.insert(id, resolveControl(buffControl(id), s, kTr).selected);
    return out;
}

// Builds a map from bare field names such as "dendro2On" to their values; coupledChips() adds the
// "flagchip:" part when it needs control ids.
QVariantMap flags(std::initializer_list<std::pair<const char *, bool>> list)
{
    QVariantMap out;
    for (const auto &[name, on] : list)
        out.insert(QString::fromUtf8(name), on);
    return out;
}

// The ids of the shown controls, line by line; "> " marks a centred line.
QStringList lineIds(const MyHomePageState &s)
{
    ControlTable table;
    QStringList out;
    for (const ControlLine &line : controlLines(usualBuffsControls(), s, kTr, table)) {
        QStringList ids;
        for (const KeyedRow &row : line.controls)
            ids << row.key.mid(QStringLiteral("usualBuffs/").size());
        // Row keys have lost their prefix by now, so "usualBuffs/flagchip:monaqOn" is
        // "flagchip:monaqOn". A centred line of two controls then reads "> flagchip:monaqOn
        // dropdown:monaqlv".
        out << (line.align == u"center" ? QStringLiteral("> ") : QString()) + ids.join(u' ');
    }
    return out;
}

} // namespace

class UsualBuffsTest : public QObject {
    Q_OBJECT
private slots:
    // Tapping one chip of a coupled group: the fields before, the chip, and
    // what every chip of the group shows afterwards.
    void coupledChips_data()
    {
        // before and after are keyed by field name, while tap is a control id. Each row lists its
        // whole coupled group in after, so an unwanted change to a neighbour fails too.
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QVariantMap>("after");
        const QString d = QStringLiteral("flagchip:dendro2On");
        const QString d1 = QStringLiteral("flagchip:dendro2p1On");
        const QString d2 = QStringLiteral("flagchip:dendro2p2On");
        const QString g1 = QStringLiteral("flagchip:goroue1On");
        const QString g3 = QStringLiteral("flagchip:goroue3On");
        QTest::newRow("dendro part 1 on selects the resonance")
            << flags({{"dendro2On", false}, {"dendro2p1On", false}, {"dendro2p2On", false}}) << d1
            << flags({{"dendro2On", true}, {"dendro2p1On", true}, {"dendro2p2On", false}});
        QTest::newRow("dendro part 2 on selects the resonance")
            << flags({{"dendro2On", false}, {"dendro2p1On", false}, {"dendro2p2On", false}}) << d2
            << flags({{"dendro2On", true}, {"dendro2p1On", false}, {"dendro2p2On", true}});
        // The coupling runs one way: a part needs the resonance, so switching a part on or the
        // resonance off pulls the other side along, while switching a part off touches nothing
        // else.
        QTest::newRow("dendro part off leaves the resonance on")
            << flags({{"dendro2On", true}, {"dendro2p1On", true}, {"dendro2p2On", true}}) << d1
            << flags({{"dendro2On", true}, {"dendro2p1On", false}, {"dendro2p2On", true}});
        QTest::newRow("dendro resonance off clears both parts")
            << flags({{"dendro2On", true}, {"dendro2p1On", true}, {"dendro2p2On", true}}) << d
            << flags({{"dendro2On", false}, {"dendro2p1On", false}, {"dendro2p2On", false}});
        QTest::newRow("dendro resonance on leaves the parts off")
            << flags({{"dendro2On", false}, {"dendro2p1On", false}, {"dendro2p2On", false}}) << d
            << flags({{"dendro2On", true}, {"dendro2p1On", false}, {"dendro2p2On", false}});
        QTest::newRow("gorou 3 geo on selects 1 geo")
            << flags({{"goroue1On", false}, {"goroue3On", false}}) << g3
            << flags({{"goroue1On", true}, {"goroue3On", true}});
        QTest::newRow("gorou 3 geo off leaves 1 geo on")
            << flags({{"goroue1On", true}, {"goroue3On", true}}) << g3
            << flags({{"goroue1On", true}, {"goroue3On", false}});
        // Unlike the Dendro resonance, the 1 Geo chip does not clear the chip that selects it: 3
        // Geo stays on alone. A shared rule for both groups would break this row.
        QTest::newRow("gorou 1 geo off leaves 3 geo on")
            << flags({{"goroue1On", true}, {"goroue3On", true}}) << g1
            << flags({{"goroue1On", false}, {"goroue3On", true}});
    }

    void coupledChips()
    {
        QFETCH(QVariantMap, before);
        QFETCH(QString, tap);
        QFETCH(QVariantMap, after);
        MyHomePageState s;
        storeFields(s, before);
        // A tap hands over the opposite of what the chip shows.
        const DispatchResult r = applyControl(s, buffControl(tap), QVariant());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.rebuild);
        // Rekeys the expected fields to control ids, "dendro2On" to "flagchip:dendro2On", and the
        // same keys then select which chips are read back.
        QVariantMap shown;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            shown.insert(QStringLiteral("flagchip:") + it.key(), it.value());
        QCOMPARE(shownSelections(s, shown.keys()), shown);
    }

    // Whole-number fields: digits only, three for the base ATKs, four for the
    // others; the text stays as typed, the number follows it.
    void digitLimits_data()
    {
        // field is the bare name: it picks the control "numberfield:" + field, the number itself
        // and the text kept under field + "controller". before is the text already there; typed is
        // the full text after the edit, not just the added character.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("bennet: a fourth digit is refused") << "bennetbasicatk" << "500" << "5000" << "500" << 500;
        QTest::newRow("bennet: emptied stores 0, stays empty") << "bennetbasicatk" << "5" << "" << "" << 0;
        QTest::newRow("kujo: a fourth digit is refused") << "kujobasicatk" << "869" << "8691" << "869" << 869;
        QTest::newRow("kazuha: four digits") << "kazuhaem" << "800" << "8000" << "8000" << 8000;
        QTest::newRow("kazuha: a fifth digit is refused") << "kazuhaem" << "8000" << "80001" << "8000" << 8000;
        // Text and number part ways here: the field keeps "0045" while 45 is stored. Rewriting the
        // text from the number would lose the zeros.
        QTest::newRow("kazuha: leading zeros") << "kazuhaem" << "004" << "0045" << "0045" << 45;
        QTest::newRow("yun jin: four digits") << "yunjindef" << "200" << "2500" << "2500" << 2500;
        // The limit applies to what is left after the letters go: six characters come in, four
        // digits remain, and 1234 fits.
        QTest::newRow("shenhe: pasted letters dropped") << "shenheatk" << "" << "12ab34" << "1234" << 1234;
    }

    void digitLimits()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        MyHomePageState s;
        // Text and number are separate fields, so both are seeded from the same string before the
        // edit. The write functions return an error text, empty on success.
        QVERIFY(writeTextField(s, field + QStringLiteral("controller"), before).isEmpty());
        QVERIFY(writeIntField(s, field, readWholeText(before)).isEmpty());
        const DispatchResult r = applyControl(s, buffControl(QStringLiteral("numberfield:") + field), typed);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.fieldText.value_or(QStringLiteral("<none>")), shown);
        QCOMPARE(readTextField(s, field + QStringLiteral("controller")).value_or(QString()), shown);
        QCOMPARE(readIntField(s, field).value_or(-1), stored);
    }

    // Each chip beside a refinement other than its neighbour's, so a chip
    // reading the other drop-down shows the other figures.
    void weaponLabelsFollowTheRefinement_data()
    {
        // The figures rise evenly with the refinement. Elegy gives 100 EM and 20 % ATK at R1 plus
        // 25 and 5 per step, so R3 shows 100 + 2 * 25 = 150 and 20 + 2 * 5 = 30. Freedom-Sworn
        // starts at 16 % and 20 % with steps of 4 and 5, so R5 shows 32 and 40. The brackets come
        // from kTr and mark the translated words; the numbers stand outside them.
        QTest::addColumn<int>("elegyRef");
        QTest::addColumn<int>("freedomRef");
        QTest::addColumn<QString>("elegy");
        QTest::addColumn<QString>("freedom");
        QTest::newRow("elegy R1 beside freedom R5")
            << 1 << 5 << "[Elegy for the End]: [EM] +100 [ATK] +20%"
            << "[Freedom-Sworn]: [Normal Attack/Charged Attack/Plunge Attack] +32% [ATK] +40%";
        QTest::newRow("elegy R5 beside freedom R1")
            << 5 << 1 << "[Elegy for the End]: [EM] +200 [ATK] +40%"
            << "[Freedom-Sworn]: [Normal Attack/Charged Attack/Plunge Attack] +16% [ATK] +20%";
        QTest::newRow("elegy R3 beside freedom R2")
            << 3 << 2 << "[Elegy for the End]: [EM] +150 [ATK] +30%"
            << "[Freedom-Sworn]: [Normal Attack/Charged Attack/Plunge Attack] +20% [ATK] +25%";
    }

    void weaponLabelsFollowTheRefinement()
    {
        QFETCH(int, elegyRef);
        QFETCH(int, freedomRef);
        QFETCH(QString, elegy);
        QFETCH(QString, freedom);
        MyHomePageState s;
        // Each chip follows its own drop-down, switched on or not.
        QVERIFY(applyControl(s, buffControl(QStringLiteral("dropdown:elegyfortheendref")), elegyRef).rebuild);
        QVERIFY(applyControl(s, buffControl(QStringLiteral("dropdown:freedomswornref")), freedomRef).rebuild);
        const ResolvedControl e = resolveControl(buffControl(QStringLiteral("flagchip:elegyfortheendbuffOn")), s, kTr);
        const ResolvedControl f = resolveControl(buffControl(QStringLiteral("flagchip:freedomswornbuffOn")), s, kTr);
        QCOMPARE(e.label, elegy);
        QCOMPARE(e.tooltip, elegy);
        QCOMPARE(f.label, freedom);
        QCOMPARE(f.tooltip, freedom);
        QVERIFY(!e.selected && !f.selected);
    }

    // Taps and typing on the tile's controls reach the totals through the
    // whole pass (ganyu at her defaults).
    void teamBuffsChangeTheTotals()
    {
        MyHomePageState s;
        // Fills in the totals without the buffs, so the differences below do not include the first
        // calculation itself.
        runBuildPass(s, 0);
        const MyHomePageState before = s;
        // The expected ATK is worked out from the state's own table, not from a copied figure. A
        // missing level would give -1, and the check below stops the test before that reaches the
        // sums.
        const double bennetq = lookup(MyHomePageState::bennetqtable, 10).value_or(-1);
        QVERIFY(bennetq > 0);

        for (const auto &[id, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"flagchip:pyro2On", true},
                 {"flagchip:bennetqOn", true},
                 {"numberfield:bennetbasicatk", QStringLiteral("600")},
                 {"dropdown:bennetqlv", 10},
                 {"flagchip:dendro2p1On", true},
                 {"flagchip:kazuhatOn", true},
                 {"numberfield:kazuhaem", QStringLiteral("1000")},
                 {"flagchip:superconductOn", true},
             }) {
            // Here the wanted value is given outright, unlike the empty QVariant that stands for a
            // tap in coupledChips(). Number fields take text, as if typed, and drop-downs take the
            // entry's value: 10 is the level, not an index.
            const DispatchResult r = applyControl(s, buffControl(QString::fromUtf8(id)), value);
            QVERIFY2(r.ok() && r.rebuild, id);
        }
        runBuildPass(s, 0);

        // Pyro resonance: 25 % of base ATK; Bennet's burst: his base ATK x
        // the level-10 share.
        QCOMPARE_REL(s.allatk, before.allatk + before.basicatk * 0.25 + 600 * bennetq / 100);
        // The first Dendro part brings the resonance with it: 50 + 20.
        QCOMPARE(s.allEM, before.allEM + 70);
        // Kazuha: 0.04 % per point of his EM on Pyro, Hydro, Cryo and Electro.
        QCOMPARE_REL(s.bonusPyroDMGpercent, before.bonusPyroDMGpercent + 40);
        // The 1000 typed above is worth 1000 * 0.04 = 40 points on Pyro. Geo is not among his
        // elements, and nothing else switched on here adds to it, so it must stay put.
        QCOMPARE_REL(s.bonusGeoDMGpercent, before.bonusGeoDMGpercent);
        // Superconduct: Physical resistance 40 points lower.
        QCOMPARE(s.enemyPhysicalresv, before.enemyPhysicalresv - 40);
        // Several buffs act together on a hit, so only the direction is checked here; the separate
        // amounts are pinned above.
        QVERIFY(s.hit1dmg.exp > before.hit1dmg.exp);
    }

    // The resonance chips in the shipped languages: each names its
    // resonance the same way as the others.
    void resonanceChipsInEachLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("labels");
        // The last three labels share the resonance's name although they belong to three chips:
        // the resonance itself and its two parts.
        QTest::newRow("en") << "en_US"
                            << QStringList{"2 Pyro: ATK + 25%",
                                           "2 Hydro: HP + 25%",
                                           "2 Cryo: Crit Rate +15%",
                                           "2 Geo: DMG +15% Enemy GEO res -20%",
                                           "2 Dendro: EM + 50",
                                           "2 Dendro: EM + 20",
                                           "2 Dendro: EM + 30"};
        QTest::newRow("zh") << "zh_CN"
                            << QStringList{"火元素共鸣: 攻击力 + 25%",
                                           "水元素共鸣: 生命值 + 25%",
                                           "冰元素共鸣: 暴击率 +15%",
                                           "岩元素共鸣: 伤害 +15% 敌人岩元素抗性 -20%",
                                           "草元素共鸣: 元素精通 + 50",
                                           "草元素共鸣: 元素精通 + 20",
                                           "草元素共鸣: 元素精通 + 30"};
    }
    void resonanceChipsInEachLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, labels);
        MemoryPreferences prefs;
        // The language files are read from the source tree. LUMIVANE_SOURCE_DIR has to be set,
        // since an unset variable reads as empty and leaves just "/assets/langs".
        Localization loc(prefs, qEnvironmentVariable("LUMIVANE_SOURCE_DIR") + QStringLiteral("/assets/langs"));
        loc.init(locale);
        const Translate tr = [&loc](const QString &key) { return loc.tr(key); };
        const MyHomePageState s;
        QStringList shown;
        for (const char *id : {"pyro2On", "hydro2On", "cryo2On", "geo2On", "dendro2On", "dendro2p1On", "dendro2p2On"})
            shown << resolveControl(buffControl(QStringLiteral("flagchip:") + QLatin1String(id)), s, tr).label;
        QCOMPARE(shown, labels);
    }

    // Headings over wrapping rows of chips, one centred line per team-mate,
    // each weapon chip beside its refinement.
    void linesOfTheTile()
    {
        const MyHomePageState s;
        // Pins ids, order, grouping and centring at once, so moving or adding a control means
        // changing this list as well.
        QCOMPARE(lineIds(s),
                 (QStringList{
                     "heading:Elemental Resonance",
                     "flagchip:pyro2On flagchip:hydro2On flagchip:cryo2On flagchip:geo2On flagchip:dendro2On "
                     "flagchip:dendro2p1On flagchip:dendro2p2On",
                     "heading:Character Buffs",
                     "flagchip:zhonglieOn flagchip:vsetOn flagchip:deepwood4On flagchip:superconductOn "
                     "flagchip:tena4pOn flagchip:nob4pOn",
                     "> flagchip:bennetqOn flagchip:bennetc1On numberfield:bennetbasicatk dropdown:bennetqlv",
                     "> flagchip:kujoeOn numberfield:kujobasicatk dropdown:kujoelv",
                     "> flagchip:kazuhatOn numberfield:kazuhaem",
                     "> flagchip:monaqOn dropdown:monaqlv",
                     "> flagchip:raideneOn dropdown:raidenelv",
                     "> flagchip:goroue1On flagchip:goroue3On flagchip:goroutalentOn dropdown:gorouelv",
                     "> flagchip:yunjinqOn flagchip:yunjinc2On numberfield:yunjindef dropdown:yunjinqlv "
                     "dropdown:yunjinpartynum",
                     "> flagchip:shenheepressOn flagchip:shenheeholdOn numberfield:shenheatk dropdown:shenheelv "
                     "flagchip:shenheqOn dropdown:shenheqlv",
                     "heading:Weapon Buffs",
                     "flagchip:dragonslayerOn",
                     "flagchip:elegyfortheendbuffOn dropdown:elegyfortheendref",
                     "flagchip:freedomswornbuffOn dropdown:freedomswornref",
                 }));
    }

    // The Raiden group is left out while she is current, keeping its values.
    void raidenGroupNotForRaiden()
    {
        MyHomePageState s;
        s.raideneOn = true;
        s.raidenelv = 12;
        const QString group = QStringLiteral("> flagchip:raideneOn dropdown:raidenelv");
        // Shows that the group is there to begin with; without this its absence below would prove
        // nothing.
        QVERIFY(lineIds(s).contains(group));
        s.currentcharacter = QStringLiteral("raiden");
        // Searches the whole tile, so a leftover drop-down or a chip moved to another line is
        // caught too.
        QVERIFY(!lineIds(s).join(u' ').contains(QStringLiteral("raiden")));
        s.currentcharacter = QStringLiteral("diy");
        QVERIFY(lineIds(s).contains(group));
        QVERIFY(resolveControl(buffControl(QStringLiteral("flagchip:raideneOn")), s, kTr).selected);
        // Indexes count from 0, so level 12, the twelfth entry, is 11.
        QCOMPARE(resolveControl(buffControl(QStringLiteral("dropdown:raidenelv")), s, kTr).currentIndex, 11);
    }

    // 46 controls: 30 chips, 11 drop-downs, 5 fields, all bound to fields the
    // state has; the drop-downs show the defaults.
    void everyControlIsBound()
    {
        int chips = 0, dropDowns = 0, fields = 0;
        const MyHomePageState s;
        for (const ControlDescriptor &c : usualBuffsControls()) {
            if (c.kind == ControlKind::Heading)
                continue;
            const ResolvedControl r = resolveControl(c, s, kTr);
            switch (c.kind) {
            case ControlKind::FilterChip:
                ++chips;
                QVERIFY2(readBoolField(s, c.field).has_value(), qPrintable(c.id));
                QVERIFY(!r.selected);
                break;
            case ControlKind::DropDown:
                ++dropDowns;
                // Has to come before items.at(): an index of -1 means no entry matches the field,
                // and at() may not be called with it.
                QVERIFY2(r.currentIndex >= 0, qPrintable(c.id));
                QCOMPARE(r.items.at(r.currentIndex).value, readIntField(s, c.field).value_or(-1));
                break;
            case ControlKind::TextField:
                ++fields;
                QCOMPARE(r.text, QString::number(readIntField(s, c.field).value_or(-1)));
                break;
            default:
                // A control of another kind fails here until it gets a case and a count of its
                // own.
                QFAIL(qPrintable(c.id));
            }
        }
        QCOMPARE(chips, 30);
        QCOMPARE(dropDowns, 11);
        QCOMPARE(fields, 5);
    }
};

LUMIVANE_TEST(UsualBuffsTest)
#include "usualbuffs_test.moc"
