/*
 * Opens the weapon, set and sub-stat dialogs in a shown window and checks what the player ends up
 * with: the build in the page's state, the pictures in the rows and the place of the frame. Every
 * test loads its own QmlHarness, so no pick leaks into the next one, and ends by requiring that
 * QML printed no warnings. Dialogs are found by name and opened directly. Closing, rebuilding and
 * filling the rows go through the event loop, so those results are waited for and not read at
 * once.
 */
#include "eventwaits.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QtTest>

namespace {
// Depth first, and the root itself counts: an item that is already an image is returned as it is,
// and a null root comes back as null. The first hit in child order ends the search; null means no
// image anywhere below.
QQuickItem *imageIn(QQuickItem *root)
{
    if (!root || root->inherits("QQuickImage"))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = imageIn(child))
            return hit;
    return nullptr;
}
} // namespace

class PickersUiTest : public QObject {
    Q_OBJECT

private slots:
    // Runs from the start build (ganyu with amos) through a pick to the rebuilt page. The starting
    // values are checked first, since the later comparisons mean nothing if the page began with
    // another weapon.
    void pickingAWeaponAppliesItAndCloses()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QCOMPARE(h.page->state().currentcharacter, QStringLiteral("ganyu"));
        QCOMPARE(h.page->state().weapon, QStringLiteral("amos"));
        // Copied as a number before the pick, because the state read afterwards already belongs to
        // the new weapon.
        const double atkBefore = h.page->state().allatk;
        QObject *dialog = dialogNamed(h, QStringLiteral("weaponPickerDialog"));
        QVERIFY(dialog);

        QVERIFY(openAndChoose(h, dialog, QStringLiteral("skywardharp")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The label turning to user1 is the sign that the pick has been applied. It is waited for,
        // and the plain comparisons after it rely on that.
        QTRY_COMPARE(h.page->state().dialoglabel, QStringLiteral("user1"));
        QCOMPARE(h.page->state().weapon, QStringLiteral("skywardharp"));
        // The page was rebuilt with the new weapon's base ATK and sub stat.
        QVERIFY(h.page->state().allatk != atkBefore);
        NEED_AS(QObject, weaponPicture, h, QStringLiteral("weaponPicture"));
        QTRY_COMPARE(weaponPicture->property("image").toString(),
                     QStringLiteral("images/weapon/Weapon_Skyward_Harp.png"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Escape has to leave the page as it was: same rebuild count, no label, same weapon. The count
    // also catches a rebuild that ends in equal values, which comparing the state would miss.
    void dismissingChangesNothing()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = dialogNamed(h, QStringLiteral("weaponPickerDialog"));
        QVERIFY(dialog);
        QVERIFY(settle()); // a rebuild queued by the start has run
        const int rebuilds = h.page->rebuildCount();

        QMetaObject::invokeMethod(dialog, "open");
        // A popup's opened turns true only when its enter transition is over, while visible is
        // true from the start of it. The key is sent after that, to a dialog that is ready for it.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(settle()); // a rebuild the close had queued would have run
        QCOMPARE(h.page->rebuildCount(), rebuilds);
        // An applied pick would have set this to user1, as the test above shows.
        QCOMPARE(h.page->state().dialoglabel, QString());
        QCOMPARE(h.page->state().weapon, QStringLiteral("amos"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Only the slot named on the dialog may change: blizzard stays in A while gladiator goes to B.
    // With one set in each slot the gladiator two-piece bonus is on and the blizzard four-piece
    // bonus is off.
    void pickingASetFillsItsSlot()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = dialogNamed(h, QStringLiteral("artifactSetPickerDialog"));
        QVERIFY(dialog);
        // As the right-hand set card does before opening it.
        dialog->setProperty("slot", QStringLiteral("B"));

        QVERIFY(openAndChoose(h, dialog, QStringLiteral("gladiator")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(h.page->state().dialoglabel, QStringLiteral("user1"));
        QCOMPARE(h.page->state().artifactAselect, QStringLiteral("blizzard"));
        QCOMPARE(h.page->state().artifactBselect, QStringLiteral("gladiator"));
        QVERIFY(h.page->state().gladiator2pc);
        QVERIFY(!h.page->state().blizzard4pc);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A phone shrinks the picker rows: their pictures are drawn at the size
    // they show at, and without a caption, since the name stands beside them
    // (a caption shrunk with the row would be a smear).
    void picturesDrawnAtTheirShownSize_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("weapons 412") << "weaponPickerDialog" << 412 << 915;
        QTest::newRow("sets 360") << "artifactSetPickerDialog" << 360 << 640;
        QTest::newRow("weapons wide") << "weaponPickerDialog" << 1400 << 1000;
    }
    // Compares the size an image asks its source for with the width it takes up in the scene, for
    // the first option found in the dialog.
    void picturesDrawnAtTheirShownSize()
    {
        QFETCH(QString, dialogName);
        QFETCH(int, width);
        QFETCH(int, height);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, height));
        QObject *dialog = dialogNamed(h, dialogName);
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        QQuickItem *option = nullptr;
        // Breadth-first walk over a list that grows while it is indexed, so the loop tests the
        // size anew on each step. The whole expression is run again until it yields an option, as
        // the rows may not exist yet when the dialog reports itself open.
        QTRY_VERIFY((option = content->childItems().isEmpty() ? nullptr : [&] {
            QList<QQuickItem *> all{content};
            for (qsizetype i = 0; i < all.size(); ++i) {
                if (all[i]->objectName().startsWith(QLatin1String("pickerOption:")))
                    return all[i];
                all += all[i]->childItems();
            }
            return static_cast<QQuickItem *>(nullptr);
        }()));
        QQuickItem *image = imageIn(option);
        QVERIFY(image);
        // Both ends are mapped to the scene so that a scale on any parent counts. An image 100
        // wide in a row scaled to 0.5 gives 50 here, where width() would still say 100.
        const qreal shown = image->mapToScene(QPointF(image->width(), 0)).x() - image->mapToScene(QPointF(0, 0)).x();
        const QSize asked = image->property("sourceSize").toSize();
        // One pixel of slack, as sourceSize holds whole pixels and the shown width may be a
        // fraction.
        QVERIFY2(std::abs(asked.width() - shown) <= 1, qPrintable(QStringLiteral("%1 for %2").arg(asked.width()).arg(shown)));
        QVERIFY(image->property("source").toString().endsWith(QLatin1String("&plain")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a phone each equipment dialog's frame stands on whole pixels: it is
    // drawn through the style's shadow layer, which between pixels leaves
    // specks off its corners.
    void framesOnWholePixelsOnAPhone_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<int>("height");
        QTest::newRow("weapons 915") << "weaponPickerDialog" << 915;
        QTest::newRow("sets 640") << "artifactSetPickerDialog" << 640;
        QTest::newRow("sub-stats 915") << "subStatEditorDialog" << 915;
        QTest::newRow("sub-stats 641") << "subStatEditorDialog" << 641;
    }
    // The frame is the dialog's background item, measured where it is shown in a window 412 wide.
    void framesOnWholePixelsOnAPhone()
    {
        QFETCH(QString, dialogName);
        QFETCH(int, height);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, height));
        QObject *dialog = dialogNamed(h, dialogName);
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *frame = dialog->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        // A frame still being scaled has edges between pixels on its way, so its rectangle is read
        // only once the scale has reached 1.
        QTRY_COMPARE(frame->scale(), 1.0);
        const QRectF shown = shownRect(frame);
        QVERIFY2(offWholePixels(shown).isEmpty(), qPrintable(offWholePixels(shown)));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

// The include below brings in the moc output, which a Q_OBJECT class declared in a .cpp needs in
// that same file.
LUMIVANE_TEST(PickersUiTest)
#include "pickers_test.moc"
