/*
 * Drives the manual adjustments as a user would, with text typed into fields and taps on switch
 * chips, and checks what they do to the computed stats. Input goes through applyControl into the
 * state, and runBuildPass then works the totals out again; without that second step a change does
 * not show in them. The tests of totals therefore run the pass once for a baseline and again after
 * the change. The others look at what a field accepts and at how the tile's controls are laid out
 * and resolved.
 */
#include "characterfixture.h"
#include "core/state/state.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/panels/manualadjuststile.h"
#include "main_screen/panels/optionspanel.h"
#include "main_screen/stats/buildpass.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// The brackets mark what went through translation, so a fixed part such as a percent sign shows up
// outside them.
const Translate kTr = [](const QString &key) { return u'[' + key + u']'; };

// Takes the id without its "manualAdjusts/" prefix. The result refers into the list that
// manualAdjustsControls() hands out, so that list has to outlive the call.
const ControlDescriptor &adjustControl(const QString &id)
{
    for (const ControlDescriptor &c : manualAdjustsControls())
        if (c.id == QStringLiteral("manualAdjusts/") + id)
            return c;
    // Ends the whole run, so a mistyped id cannot pass for a failed comparison, and no return
    // value is needed here.
    qFatal("no control %s", qPrintable(id));
}

// For input that must be accepted: it requires a result without error that asks for a rebuild.
// Refused input gives no rebuild, so digitLimits() calls applyControl directly for it. A field
// takes its value as text, a chip as a bool.
void apply(MyHomePageState &s, const QString &id, const QVariant &value)
{
    const DispatchResult r = applyControl(s, adjustControl(id), value);
    QVERIFY2(r.ok() && r.rebuild, qPrintable(id + u' ' + r.error));
}

// A total by name, whole or real.
double total(const MyHomePageState &s, const QString &name)
{
    // Some totals are stored as real numbers and some as whole ones. The real reader is tried
    // first, and a name it does not know falls through to the whole-number reader, whose result is
    // widened to double.
    if (const std::optional<double> d = readDoubleField(s, name))
        return *d;
    if (const std::optional<int> i = readIntField(s, name))
        return *i;
    qFatal("no total %s", qPrintable(name));
}

} // namespace

class ManualAdjustsTest : public QObject {
    Q_OBJECT
private slots:
    // An amount typed while its switch is off counts from the moment the
    // switch is turned on, not before.
    void amountCountsOnlyWhileSwitchedOn()
    {
        MyHomePageState s;
        runBuildPass(s, 0);
        const double atk = s.allatk;
        apply(s, QStringLiteral("numberfield:manualatk"), QStringLiteral("500"));
        runBuildPass(s, 0);
        // The number is stored at once, although the switch is still off and the total has not
        // moved.
        QCOMPARE(s.manualatk, 500);
        QCOMPARE(s.allatk, atk);
        apply(s, QStringLiteral("flagchip:manualatkOn"), true);
        runBuildPass(s, 0);
        QCOMPARE_REL(s.allatk, atk + 500);
        // The typed text is kept beside the number and survives the tap on the switch and the
        // later passes.
        QCOMPARE(s.manualatkcontroller, QStringLiteral("500"));
    }

    // Each adjustment through the whole pass (ganyu at her defaults): the
    // total grows by the amount, or by that percentage of a base value.
    void termsThroughThePass_data()
    {
        QTest::addColumn<QString>("name");   // manual<name>On / manual<name>
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("base");   // empty: the amount itself is added
        QTest::addColumn<double>("sign");
        QTest::newRow("ATK: flat") << "atk" << "100" << "allatk" << "" << 1.0;
        // The base column changes the meaning of the amount: here 10 stands for 10 % of basicatk,
        // while in the flat row above 100 is added as it is.
        QTest::newRow("ATK%: of the base ATK") << "atkpercent" << "10" << "allatk" << "basicatk" << 1.0;
        QTest::newRow("Basic ATK: into the base") << "basicatk" << "100" << "basicatk" << "" << 1.0;
        QTest::newRow("HP%: of the level's HP") << "hppercent" << "20" << "allHP" << "lvlhp" << 1.0;
        QTest::newRow("DEF%: of the level's DEF") << "defpercent" << "30" << "alldef" << "lvldef" << 1.0;
        QTest::newRow("Energy Recharge") << "ERpercent" << "15" << "allER" << "" << 1.0;
        QTest::newRow("EM") << "EM" << "120" << "allEM" << "" << 1.0;
        QTest::newRow("Crit Rate") << "CRpercent" << "25" << "allCR" << "" << 1.0;
        QTest::newRow("Crit Damage") << "CDpercent" << "50" << "allCD" << "" << 1.0;
        QTest::newRow("Damage Bonus") << "DMGpercent" << "35" << "bonusDMGpercent" << "" << 1.0;
        // The debuff is typed as a positive number but lowers the resistance, hence the sign of
        // -1. One field serves all three elements sampled here.
        QTest::newRow("RES debuff: Pyro") << "resdebuff" << "10" << "enemyPyroresv" << "" << -1.0;
        QTest::newRow("RES debuff: Physical") << "resdebuff" << "10" << "enemyPhysicalresv" << "" << -1.0;
        QTest::newRow("RES debuff: Dendro") << "resdebuff" << "10" << "enemyDendroresv" << "" << -1.0;
    }

    void termsThroughThePass()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, total);
        QFETCH(QString, base);
        QFETCH(double, sign);
        MyHomePageState s;
        runBuildPass(s, 0);
        // The whole state is copied, since both the old total and the base value are read from it
        // after the second pass has changed s.
        const MyHomePageState before = s;
        apply(s, QStringLiteral("numberfield:manual") + name, amount);
        apply(s, QStringLiteral("flagchip:manual") + name + QStringLiteral("On"), true);
        runBuildPass(s, 0);
        const double v = amount.toDouble();
        // The :: is needed because the fetched string named total hides the function. With an
        // amount of 20 and the base lvlhp, delta is lvlhp x 20 / 100.
        const double delta = base.isEmpty() ? v : ::total(before, base) * v / 100;
        QCOMPARE_REL(::total(s, total), ::total(before, total) + sign * delta);
    }

    // "Basic ATK" raises the base that the ATK% adjustment takes its share of.
    void basicAtkCarriesPercentages()
    {
        // Measures how much 100 more basic ATK adds to the total ATK, with or without the 10 %
        // adjustment.
        const auto atkGain = [](bool withPercent) {
            MyHomePageState s;
            if (withPercent) {
                s.manualatkpercentOn = true;
                s.manualatkpercent = 10;
            }
            runBuildPass(s, 0);
            const double before = s.allatk;
            s.manualbasicatkOn = true;
            s.manualbasicatk = 100;
            runBuildPass(s, 0);
            return s.allatk - before;
        };
        // Taking the difference cancels whatever other ATK percentages the default build has: if
        // they come to p, the gains are 100 x (1 + p + 0.1) and 100 x (1 + p), which leaves 10.
        QCOMPARE_REL(atkGain(true) - atkGain(false), 10.0);
    }

    // An enemy resistance of 10 goes to 0 and one of 0 to -10, whose
    // multiplier then follows the rule for negative resistances.
    void resDebuffReachesTheMultiplier()
    {
        MyHomePageState s;
        runBuildPass(s, 0);
        const int pyro = s.enemyPyroresv;
        // Typing the current resistance as the debuff brings it to exactly 0, whatever the default
        // enemy has. The value has to fit the field's two digits.
        apply(s, QStringLiteral("numberfield:manualresdebuff"), QString::number(pyro));
        apply(s, QStringLiteral("flagchip:manualresdebuffOn"), true);
        runBuildPass(s, 0);
        QCOMPARE(s.enemyPyroresv, 0);
        QCOMPARE_REL(s.enemyPyrores, 1.0);
        apply(s, QStringLiteral("numberfield:manualresdebuff"), QString::number(pyro + 10));
        // This pass has to start again from the enemy's own resistance. If it went on from the 0
        // left by the pass before, a debuff of 20 would end at -20, not -10.
        runBuildPass(s, 0);
        QCOMPARE(s.enemyPyroresv, -10);
        // A negative resistance counts by half: 1 + 0.10 / 2 = 1.05.
        QCOMPARE_REL(s.enemyPyrores, 1.05);
    }

    // Each field admits digits only, up to its limit: typing into a full
    // field is refused, emptying it stores 0 and leaves it empty.
    void digitLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("digits");
        // The smallest limit is 2, which leaves room for the two-character inputs that
        // digitLimits() tries later.
        const std::pair<const char *, int> limits[] = {
            {"atk", 4},       {"CRpercent", 2}, {"atkpercent", 3}, {"CDpercent", 3}, {"EM", 3},
            {"DMGpercent", 3}, {"resdebuff", 2}, {"basicatk", 4},   {"hppercent", 3}, {"defpercent", 3},
            {"ERpercent", 3},
        };
        for (const auto &[name, digits] : limits)
            QTest::newRow(name) << QString::fromUtf8(name) << digits;
    }

    void digitLimits()
    {
        QFETCH(QString, name);
        QFETCH(int, digits);
        MyHomePageState s;
        const QString id = QStringLiteral("numberfield:manual") + name;
        // The largest number that fits, such as 9999 for four digits.
        const QString full(digits, u'9');
        apply(s, id, full);
        QCOMPARE(readIntField(s, QStringLiteral("manual") + name).value_or(-1), full.toInt());
        // One digit too many: the state keeps its number, and fieldText returns the old text for
        // the field to show again.
        const DispatchResult more = applyControl(s, adjustControl(id), full + u'1');
        QVERIFY(!more.rebuild);
        QCOMPARE(more.fieldText.value_or(QString()), full);
        QCOMPARE(readIntField(s, QStringLiteral("manual") + name).value_or(-1), full.toInt());
        // Starting from a single digit keeps "1-", "1." and "1a" within the length limit, so they
        // are refused for their character and not for their length.
        apply(s, id, QStringLiteral("1"));
        for (const QString &refused : {QStringLiteral("1-"), QStringLiteral("1."), QStringLiteral("1a")}) {
            const DispatchResult r = applyControl(s, adjustControl(id), refused);
            QVERIFY(!r.rebuild);
            // The fallback text differs from the expected "1", so a refusal that gives no text
            // back fails here.
            QCOMPARE(r.fieldText.value_or(QStringLiteral("<none>")), QStringLiteral("1"));
            QCOMPARE(readIntField(s, QStringLiteral("manual") + name).value_or(-1), 1);
        }
        apply(s, id, QString());
        QCOMPARE(readIntField(s, QStringLiteral("manual") + name).value_or(-1), 0);
        // The number becomes 0 but the text stays empty, so the field does not show a 0 the user
        // never typed. The fallback "x" keeps a missing text field from passing as an empty one.
        QCOMPARE(readTextField(s, QStringLiteral("manual") + name + QStringLiteral("controller")).value_or(QStringLiteral("x")),
                 QString());
    }

    // A chip and its field to a line; HP% and DEF%, then Energy Recharge,
    // set apart; fields 100 wide.
    void linesOfTheTile()
    {
        const MyHomePageState s;
        ControlTable table;
        QStringList lines;
        // Turns each line into its gap and the field names of its controls. section(u':', 1) keeps
        // what follows the first colon, so "manualAdjusts/flagchip:manualatkOn" becomes
        // "manualatkOn".
        for (const ControlLine &line : controlLines(manualAdjustsControls(), s, kTr, table)) {
            QStringList ids;
            for (const KeyedRow &row : line.controls)
                ids << row.key.section(u':', 1);
            lines << QString::number(line.gapBefore) + u' ' + ids.join(u' ');
        }
        QCOMPARE(lines, (QStringList{
                            "0 manualatkOn manualatk",
                            "0 manualCRpercentOn manualCRpercent",
                            "0 manualatkpercentOn manualatkpercent",
                            "0 manualCDpercentOn manualCDpercent",
                            "0 manualEMOn manualEM",
                            "0 manualDMGpercentOn manualDMGpercent",
                            "0 manualresdebuffOn manualresdebuff",
                            "0 manualbasicatkOn manualbasicatk",
                            "10 manualhppercentOn manualhppercent",
                            "0 manualdefpercentOn manualdefpercent",
                            "10 manualERpercentOn manualERpercent",
                        }));
        for (const ControlDescriptor &c : manualAdjustsControls())
            QCOMPARE(c.width, c.kind == ControlKind::TextField ? 100 : 0);
    }

    // Eleven pairs of a red switch chip and its field; chips show their
    // switch, fields their text.
    void tileShowsTheState()
    {
        MyHomePageState s;
        s.manualCDpercentOn = true;
        // Only the text is set, not the number. The field has to show "07" with its leading zero,
        // which it could not do if it were written from the number.
        s.manualCDpercentcontroller = QStringLiteral("07");
        const ResolvedControl chip = resolveControl(adjustControl(QStringLiteral("flagchip:manualCDpercentOn")), s, kTr);
        QCOMPARE(chip.label, QStringLiteral("[Crit Damage]%"));
        QCOMPARE(chip.tooltip, chip.label);
        QVERIFY(chip.selected);
        const ResolvedControl field =
            resolveControl(adjustControl(QStringLiteral("numberfield:manualCDpercent")), s, kTr);
        QCOMPARE(field.label, QStringLiteral("[Bonus Crit Damage]%:"));
        QCOMPARE(field.text, QStringLiteral("07"));
        // The same limit of three digits that digitLimits() checks by typing.
        QCOMPARE(field.maxLength, 3);
        QVERIFY(!resolveControl(adjustControl(QStringLiteral("flagchip:manualatkOn")), s, kTr).selected);
        QCOMPARE(manualAdjustsControls().size(), std::size_t(22));
    }
};

LUMIVANE_TEST(ManualAdjustsTest)
#include "manualadjusts_test.moc"
