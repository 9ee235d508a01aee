#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QtTest>

class PickersUiTest : public QObject {
    Q_OBJECT

private slots:
    void pickingAWeaponAppliesItAndCloses()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QCOMPARE(h.page->state().currentcharacter, QStringLiteral("ganyu"));
        QCOMPARE(h.page->state().weapon, QStringLiteral("amos"));
        const double atkBefore = h.page->state().allatk;
        QObject *dialog = dialogNamed(h, QStringLiteral("weaponPickerDialog"));
        QVERIFY(dialog);

        QVERIFY(openAndChoose(h, dialog, QStringLiteral("skywardharp")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(h.page->state().dialoglabel, QStringLiteral("user1"));
        QCOMPARE(h.page->state().weapon, QStringLiteral("skywardharp"));
        // The page was rebuilt with the new weapon's base ATK and sub stat.
        QVERIFY(h.page->state().allatk != atkBefore);
        QTRY_COMPARE(h.find(QStringLiteral("weaponPicture"))->property("image").toString(),
                     QStringLiteral("images/weapon/Weapon_Skyward_Harp.png"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void dismissingChangesNothing()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = dialogNamed(h, QStringLiteral("weaponPickerDialog"));
        QVERIFY(dialog);
        QTest::qWait(50);
        const int rebuilds = h.page->rebuildCount();

        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTest::qWait(50);
        QCOMPARE(h.page->rebuildCount(), rebuilds);
        QCOMPARE(h.page->state().dialoglabel, QString());
        QCOMPARE(h.page->state().weapon, QStringLiteral("amos"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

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
};

LUMIVANE_TEST(PickersUiTest)
#include "pickers_test.moc"
