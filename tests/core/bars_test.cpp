/*
 * Checks how stat and damage values become bars: a length, a text and colours. The length rows
 * pick a builder by name and give it a state with chosen scales, while the block tests look at all
 * three parts, non-crit, expectation and crit. One test runs the damage calculation as well, so
 * that the numbers, the reaction factor and the element's shades are seen together. Captions and
 * the plain stat row are checked for their texts alone.
 */
#include "core/bars/bars.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "testregistry.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// NaN compares false on both paths, so it never passes for an expected length. An expected zero
// has to be met exactly, which is what a bar that draws nothing needs.
bool relClose(double actual, double expected)
{
    if (expected == 0.0)
        return actual == 0.0;
    return std::abs(actual - expected) <= 1e-9 * std::abs(expected);
}

const QString kRed = QStringLiteral("#F44336");

} // namespace

class BarsTest : public QObject {
    Q_OBJECT

private slots:
    void lengths_data()
    {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<int>("statScale");
        QTest::addColumn<int>("damageScale");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("length");

        // Flat stats are value x scale / 70, so 2000 at scale 10 gives 2000 / 7. The 700 row leads
        // to a round 100.
        QTest::newRow("flat stat 2000") << "flat" << 10 << 10 << 2000.0 << 2000.0 / 7;
        QTest::newRow("flat stat at stat scale 5") << "flat" << 5 << 10 << 2000.0 << 1000.0 / 7;
        QTest::newRow("flat stat ignores dmg scale") << "flat" << 10 << 1 << 700.0 << 100.0;
        // HP is divided by 750 instead of 70, as its values are much larger: 7500 x 10 / 750 =
        // 100.
        QTest::newRow("hp 7500") << "hp" << 10 << 10 << 7500.0 << 100.0;
        QTest::newRow("hp at stat scale 2") << "hp" << 2 << 10 << 7500.0 << 20.0;
        // Two units per point, with no scale involved.
        QTest::newRow("percent 50") << "percent" << 10 << 10 << 50.0 << 100.0;
        QTest::newRow("percent ignores both scales") << "percent" << 3 << 7 << 50.0 << 100.0;
        // Damage is value x scale / 500. Labelled bars such as the shield use the same rule and
        // follow the damage scale, not the stat scale.
        QTest::newRow("crit 5000") << "damage" << 10 << 10 << 5000.0 << 100.0;
        QTest::newRow("crit 5000 at dmg scale 20") << "damage" << 10 << 20 << 5000.0 << 200.0;
        QTest::newRow("damage at dmg scale 1") << "damage" << 10 << 1 << 5000.0 << 10.0;
        QTest::newRow("damage ignores stat scale") << "damage" << 1 << 10 << 5000.0 << 100.0;
        QTest::newRow("shield 5000") << "labelled" << 10 << 10 << 5000.0 << 100.0;
        QTest::newRow("shield at dmg scale 5") << "labelled" << 10 << 5 << 5000.0 << 50.0;
        // Negative and non-finite lengths draw as nothing.
        QTest::newRow("negative percent") << "percent" << 10 << 10 << -20.0 << 0.0;
        QTest::newRow("negative flat") << "flat" << 10 << 10 << -700.0 << 0.0;
        QTest::newRow("NaN damage") << "damage" << 10 << 10 << std::nan("") << 0.0;
        QTest::newRow("infinite hp") << "hp" << 10 << 10 << std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("zero") << "damage" << 10 << 10 << 0.0 << 0.0;
    }

    void lengths()
    {
        QFETCH(QString, builder);
        QFETCH(int, statScale);
        QFETCH(int, damageScale);
        QFETCH(double, value);
        QFETCH(double, length);

        MyHomePageState s;
        s.statbarscale = statScale;
        s.damagebarscale = damageScale;
        // A builder name that matches no branch leaves -1, which no row expects, so a misspelt row
        // fails instead of passing unnoticed. The percent builder takes no state at all, and the
        // damage branch passes its value as the crit figure and reads it back from the crit part.
        double got = -1;
        if (builder == "flat")
            got = buildstatbar(s, kRed, value).length;
        else if (builder == "hp")
            got = buildstatbarhp(s, kRed, value).length;
        else if (builder == "percent")
            got = buildstatbarpercent(kRed, value).length;
        else if (builder == "labelled")
            got = buildstatbarwithstat(s, "Shield", kRed, value).length;
        else if (builder == "damage")
            got = builddamagebarwithcrit(s, kBlack, "Hit", kRed, kRed, kRed, 0.0, 0.0, value).c.length;
        // Seventeen significant digits identify a double exactly, so the message shows even a
        // difference in the last place.
        QVERIFY2(relClose(got, length), qPrintable(QString::number(got, 'g', 17)));
    }

    void damageBlockTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("7.26") << 7.26 << "7.3";
        QTest::newRow("12") << 12.0 << "12.0";
        // 56.25 is exact in binary, a true tie that goes away from zero; half to even would give
        // 56.2.
        QTest::newRow("56.25") << 56.25 << "56.3";
        QTest::newRow("large") << 123456.78 << "123456.8";
        QTest::newRow("NaN") << std::nan("") << "NaN";
    }

    void damageBlockTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        MyHomePageState s;
        // The value goes in as the non-crit figure, and its text is read from that part. The
        // colours are placeholders that this test does not look at.
        const DamageBlock b = builddamagebarwithcrit(s, kBlack, "Hit", "#1", "#2", "#3", value, 0.0, 0.0);
        QCOMPARE(b.nc.text, text);
    }

    void damageBlockKeepsItsParts()
    {
        MyHomePageState s;
        // The triple is in the order non-crit, expectation, crit. Three different values and three
        // different colours make a swap of two parts visible.
        const DamageTriple t{100.0, 150.0, 200.0};
        const DamageBlock b = builddamagebarwithcrit(s, kRed, "Hit 1", "#111111", "#222222", "#333333", t);
        QCOMPARE(b.label, QStringLiteral("Hit 1"));
        QCOMPARE(b.labelColour, kRed);
        QCOMPARE(b.nc.colour, QStringLiteral("#111111"));
        QCOMPARE(b.exp.colour, QStringLiteral("#222222"));
        QCOMPARE(b.c.colour, QStringLiteral("#333333"));
        QCOMPARE(b.nc.text, QStringLiteral("100.0"));
        QCOMPARE(b.exp.text, QStringLiteral("150.0"));
        QCOMPARE(b.c.text, QStringLiteral("200.0"));
        // Rests on the default damage scale of a fresh state being 10: 150 x 10 / 500 = 3.
        QVERIFY(relClose(b.exp.length, 3.0));
    }

    void computedBlockUsesCalcDmgAndElementShades()
    {
        MyHomePageState s;
        // Equal levels without a reduction give a DEF factor of 190 / (190 + 190) = 0.5.
        s.level = 90;
        s.enemylv = 90;
        s.enemydefdebuff = 0;
        s.allatk = 1000;
        s.allCR = 50;
        s.allCD = 100;
        s.enemyCryores = 0.9;
        s.bonusCryoDMGpercent = 0;
        s.bonusNormalATKDMGpercent = 0;
        s.bonusDMGpercent = 0;
        // This weapon and the switches below keep every addend out of the base, so that it is
        // exactly 1000 ATK.
        s.weapon = "bow";
        s.echo4pc = false;
        s.yunjinqOn = false;
        s.shenheepressOn = s.shenheeholdOn = false;

        const QList<BaseSectionItem> items{BaseSectionItem(100.0)};
        const DamageBlock b = builddamagebarwithcritB(s, kRed, "Cryo Melt", items, Element::Cryo,
                                                      AttackKind::Normal, 1.5);
        // 1000 x 0.5 (DEF) x 0.9 = 450 without a crit, x 1.5 for the reaction.
        QVERIFY(relClose(b.nc.value, 675.0));
        // A rate of 50 with 100 crit damage averages to x 1.5, and a crit is x 2, both on top of
        // the 675.
        QVERIFY(relClose(b.exp.value, 1012.5));
        QVERIFY(relClose(b.c.value, 1350.0));
        QCOMPARE(b.c.text, QStringLiteral("1350.0"));
        // 1350 x 10 / 500, again with the default scale.
        QVERIFY(relClose(b.c.length, 27.0));
        QCOMPARE(b.label, QStringLiteral("Cryo Melt"));
        QCOMPARE(b.labelColour, kRed);
        // The shade darkens from non-crit to crit within the swatch of the element; the label
        // keeps the colour passed in.
        QCOMPARE(b.nc.colour, swatchColor(Swatch::LightBlue, 500));
        QCOMPARE(b.exp.colour, swatchColor(Swatch::LightBlue, 700));
        QCOMPARE(b.c.colour, swatchColor(Swatch::LightBlue, 900));
    }

    void captionsAreTranslated()
    {
        const DamageBlockCaptions en = damageBlockCaptions(Translations::identity());
        QCOMPARE(en.nonCrit, QStringLiteral("Non-Crit:"));
        QCOMPARE(en.expectation, QStringLiteral("Expectation:"));
        QCOMPARE(en.crit, QStringLiteral("Crit:"));
        // Only one key is translated. It is looked up without the colon, which is added
        // afterwards, and keys without an entry fall back to the English text.
        const Translations zh({{"Crit", QStringLiteral("暴击")}}, {});
        QCOMPARE(damageBlockCaptions(zh).crit, QStringLiteral("暴击:"));
        QCOMPARE(damageBlockCaptions(zh).nonCrit, QStringLiteral("Non-Crit:"));
    }

    void statRowKeepsItsTexts()
    {
        const StatRow row = buildStatRow(kRed, "level", "311.0");
        QCOMPARE(row, (StatRow{kRed, "level", "311.0"}));
    }
};

LUMIVANE_TEST(BarsTest)
#include "bars_test.moc"
