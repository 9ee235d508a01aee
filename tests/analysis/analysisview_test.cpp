/*
 * Checks what panelAnalysisView makes of a hand-set state: the title, the joined target line, the
 * row texts and the colour of each half. The translator is a parameter, so the tests pass one that
 * returns keys unchanged or one that upper-cases them, and compare plain text. The last test
 * checks darkPrimaryColor on its own.
 */
#include "analysis/analysisview.h"
#include "analysisfixture.h"
#include "core/i18n/localization.h"
#include "core/data/roster.h"
#include "core/palette.h"
#include "testregistry.h"

#include <QtTest>

namespace {
const Translate kIdentity = [](const QString &key) { return key; };
// The colour handed to the view for the right halves; the left halves must come out in kBlack
// instead.
const QString kDark = QStringLiteral("#123456");
} // namespace

// What the dialog draws: texts joined and translated, colours decided.
class AnalysisViewTest : public QObject {
    Q_OBJECT

private slots:
    void rowsCarryLabelsGainsAndColours()
    {
        const PanelAnalysisView view = panelAnalysisView(analysisFixture(QStringLiteral("raiden")), kIdentity, kDark);
        QCOMPARE(view.title, QStringLiteral("Panel Analysis"));
        // QCOMPARE leaves the test function when it fails, so the count is checked before front()
        // is called on a vector that could be empty.
        QCOMPARE(view.cards.size(), std::size_t(1));
        const AnalysisCardView &card = view.cards.front();
        QCOMPARE(card.target, QStringLiteral("Analysis Target:Musounohitotachi"));
        QCOMPARE(card.subtitle, QStringLiteral("DMG EXP plus when getting following bonus"));
        QCOMPARE(card.icon, rosterEntry(u"raiden")->iconimage.toString());
        QCOMPARE(card.width, 560);

        const GainRowView &atk = card.rows.front();
        QCOMPARE(atk.left.label, QStringLiteral("ATK+10%"));
        // Base ATK is 900 of 2000 in total, so 10% adds 90, or 4.5%, and the 5.8% roll adds 52.2,
        // or 2.6%.
        QCOMPARE(atk.left.gain, QStringLiteral("DMG+4.5%"));
        QCOMPARE(atk.left.color, kBlack);
        QVERIFY(atk.right.has_value());
        QCOMPARE(atk.right->label, QStringLiteral("ATK+5.8%"));
        QCOMPARE(atk.right->gain, QStringLiteral("DMG+2.6%"));
        QCOMPARE(atk.right->color, kDark);

        const GainRowView &bonus = card.rows[3];
        QCOMPARE(bonus.left.label, QStringLiteral("Damage Bonus+10%"));
        // This row has a left half only, and the optional must say so by being empty, not by
        // holding blank texts.
        QVERIFY(!bonus.right.has_value());
        QCOMPARE(card.rows.back().right->label, QStringLiteral("Energy Recharge+6.5%"));
    }

    // "/" stands between the translated parts untranslated.
    void targetPartsAreTranslatedOneByOne()
    {
        const Translate shout = [](const QString &key) { return key.toUpper(); };
        const PanelAnalysisView view = panelAnalysisView(analysisFixture(QStringLiteral("yoimiya")), shout, kDark);
        QCOMPARE(view.cards.front().target, QStringLiteral("ANALYSIS TARGET:TEIKA FIRE DANCE/PER LOOP"));
        // Only the prefix is compared: this test is about texts, and the figures are left to the
        // other tests.
        QCOMPARE(view.cards.front().rows.front().left.gain.left(4), QStringLiteral("DMG+"));
    }

    void messageCardAndEmptyDialog()
    {
        const PanelAnalysisView zhongli = panelAnalysisView(analysisFixture(QStringLiteral("zhongli")), kIdentity, kDark);
        QCOMPARE(zhongli.cards.size(), std::size_t(1));
        QVERIFY(zhongli.cards.front().message);
        QCOMPARE(zhongli.cards.front().text, QStringLiteral("There is no panel analysis for current charater"));
        QVERIFY(zhongli.cards.front().rows.empty());
        QVERIFY(!zhongli.cards.front().icon.isEmpty());

        // A character without cards still gets the title, but an empty list where zhongli gets a
        // message card.
        const PanelAnalysisView diy = panelAnalysisView(analysisFixture(QStringLiteral("diy")), kIdentity, kDark);
        QCOMPARE(diy.title, QStringLiteral("Panel Analysis"));
        QVERIFY(diy.cards.empty());
    }

    void rightHalvesWearTheThemesDarkPrimary()
    {
        // Yoimiya's theme is red; an id off the table gets the blue fallback.
        QCOMPARE(darkPrimaryColor(1), swatchColor(Swatch::Red, 700));
        QCOMPARE(darkPrimaryColor(99), swatchColor(Swatch::Blue, 700));
    }
};

LUMIVANE_TEST(AnalysisViewTest)
#include "analysisview_test.moc"
