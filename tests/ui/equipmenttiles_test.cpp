/*
 * Loads the whole page in a QmlHarness, changes the equipment, and reads the result twice: from
 * the chips' ids and texts, and from ATK as text and as the state's number. The weapon is changed
 * straight in the state, the artifact set through its picker dialog as a user would do it.
 * Readings taken before a change are what the later ones are compared with, so they must stay
 * ahead of the taps.
 */
#include "core/weapon/weaponstatcontrol.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

namespace {

// Opens the set picker for the slot and taps the set's option in it.
bool pickSet(QmlHarness &h, const QString &slot, const QString &key)
{
    // Slots A and B share this one dialog, so the slot has to be set before it opens.
    QObject *dialog = dialogNamed(h, QStringLiteral("artifactSetPickerDialog"));
    if (!dialog)
        return false;
    dialog->setProperty("slot", slot);
    if (!openAndChoose(h, dialog, key))
        return false;
    // Waiting for the dialog to close lets the next call open it afresh rather than meet it half
    // closed.
    return QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); });
}

} // namespace

class EquipmentTilesUiTest : public QObject {
    Q_OBJECT
private slots:
    // The chosen weapon's block appears in the "Weapon" tile; switching its
    // passive off lowers ATK on the Basic Panel.
    void weaponPassiveChipChangesAtk()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        // The default weapon's chip must be there first, or its absence further down would prove
        // nothing.
        QVERIFY(need<QObject>(h, QStringLiteral("weapon/amos/displaychip:1")));
        h.page->setState([](MyHomePageState &s) { weaponstatcontrol(s, u"prototypecrescent"); });
        const QString id = QStringLiteral("weapon/prototypecrescent/flagchip:prototypecrescentpassiveOn");
        QVERIFY(need<QObject>(h, id));
        QTRY_VERIFY(!h.find(QStringLiteral("weapon/amos/displaychip:1")));
        // Looked up only once the old block has gone, so the taps go to a settled tile.
        NEED(chip, h, id);
        QVERIFY(chip->isVisible());
        QCOMPARE(chip->property("selected").toBool(), true);
        // The 36 is a computed value set between two translated pieces, so the pieces are
        // translated apart.
        QCOMPARE(chip->property("text").toString(),
                 h.page->tr(QStringLiteral("Unreturning: Charged Attack hits on weak points + 10% Movement SPD & "))
                     + QStringLiteral("36") + h.page->tr(QStringLiteral("% ATK for 10s")));
        const QString before = textOf(h, QStringLiteral("sumline:atk"));
        const double atkBefore = h.page->state().allatk;

        tap(h, chip);
        QTRY_VERIFY(!h.page->state().prototypecrescentpassiveOn);
        QTRY_VERIFY(textOf(h, QStringLiteral("sumline:atk")) != before);
        QVERIFY(h.page->state().allatk < atkBefore);
        QTRY_COMPARE(chip->property("selected").toBool(), false);

        tap(h, chip);
        QTRY_COMPARE(chip->property("selected").toBool(), true);
        // The second tap must bring back exactly the text from before the first.
        QCOMPARE(textOf(h, QStringLiteral("sumline:atk")), before);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Noblesse Oblige in both slots brings its chips in place of Blizzard
    // Strayer's and raises ATK; switching its 4-piece chip off lowers it.
    void pickedSetShowsItsChips()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        QVERIFY(need<QObject>(h, QStringLiteral("artifact/blizzard/flagchip:blizzard2pc")));
        const double atkBefore = h.page->state().allatk;
        const QString atkText = textOf(h, QStringLiteral("sumline:atk"));

        QVERIFY(pickSet(h, QStringLiteral("A"), QStringLiteral("royal")));
        QVERIFY(need<QObject>(h, QStringLiteral("artifact/royal/flagchip:royal2pc")));
        // One slot gives only the 2-piece chip; the 4-piece chip needs the set in slot B too.
        QVERIFY(!h.find(QStringLiteral("artifact/royal/flagchip:royal4pc")));
        QVERIFY(pickSet(h, QStringLiteral("B"), QStringLiteral("royal")));
        const QString party = QStringLiteral("artifact/royal/flagchip:royal4pc");
        QVERIFY(need<QObject>(h, party));
        QTRY_VERIFY(!h.find(QStringLiteral("artifact/blizzard/flagchip:blizzard2pc")));
        QCOMPARE(textOf(h, party),
                 h.page->tr(QStringLiteral("4 set")) + QStringLiteral(": ")
                     + h.page->tr(QStringLiteral(
                         "Using an Elemental Burst increases all party members' ATK by 20% for 12s")));
        QTRY_VERIFY(textOf(h, QStringLiteral("sumline:atk")) != atkText);
        const double atkRoyal = h.page->state().allatk;
        QVERIFY(atkRoyal > atkBefore);

        NEED(chip, h, party);
        QCOMPARE(chip->property("selected").toBool(), true);
        tap(h, chip);
        QTRY_VERIFY(!h.page->state().royal4pc);
        QTRY_COMPARE(chip->property("selected").toBool(), false);
        // With the 4-piece chip off, ATK equals the figure from before the picks, so neither set's
        // 2-piece bonus may count towards it.
        QCOMPARE(h.page->state().allatk, atkBefore);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(EquipmentTilesUiTest)
#include "equipmenttiles_test.moc"
