#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

class UsualBuffsUiTest : public QObject {
    Q_OBJECT
private slots:
    // Typing Bennet's base ATK with his burst on: every keystroke rebuilds the
    // page, the ATK total follows, and the field keeps focus and cursor; a
    // fourth digit is refused where it was typed.
    void typingATeamMatesValue()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        QTRY_VERIFY(h.find(QStringLiteral("optionsTile:usualBuffs:header")));
        tap(h, h.find<QQuickItem>(QStringLiteral("optionsTile:usualBuffs:header")));
        const QString chipId = QStringLiteral("usualBuffs/flagchip:bennetqOn");
        QTRY_VERIFY(h.find<QQuickItem>(chipId) && h.find<QQuickItem>(chipId)->isVisible());
        tap(h, h.find<QQuickItem>(chipId));
        QTRY_VERIFY(h.page->state().bennetqOn);

        const QString fieldId = QStringLiteral("usualBuffs/numberfield:bennetbasicatk");
        auto *field = h.find<QQuickItem>(fieldId);
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("500"));
        QTRY_VERIFY(textOf(h, QStringLiteral("sumline:atk")) != QStringLiteral("<missing sumline:atk>"));
        const QString atkBefore = textOf(h, QStringLiteral("sumline:atk"));
        const double allatkBefore = h.page->state().allatk;

        tap(h, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_End);
        QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTest::keyClick(h.window(), '9');
        QCOMPARE(field->property("text").toString(), QStringLiteral("59"));
        QTRY_COMPARE(h.page->state().bennetbasicatk, 59);
        QTRY_VERIFY(textOf(h, QStringLiteral("sumline:atk")) != atkBefore);
        QVERIFY(h.page->state().allatk < allatkBefore);
        QCOMPARE(h.find<QQuickItem>(fieldId), field); // the same delegate
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("59"));
        QCOMPARE(field->property("cursorPosition").toInt(), 2);

        // Typed in the middle: "5|9" -> "519"; then a fourth digit is dropped
        // and the cursor stays after the third.
        QTest::keyClick(h.window(), Qt::Key_Left);
        QTest::keyClick(h.window(), '1');
        QTRY_COMPARE(h.page->state().bennetbasicatk, 519);
        QCOMPARE(field->property("cursorPosition").toInt(), 2);
        QTest::keyClick(h.window(), '7');
        QCOMPARE(field->property("text").toString(), QStringLiteral("519"));
        QCOMPARE(field->property("cursorPosition").toInt(), 2);
        QTest::qWait(50);
        QCOMPARE(h.page->state().bennetbasicatk, 519);
        QCOMPARE(h.page->state().bennetbasicatkcontroller, QStringLiteral("519"));
        QVERIFY(field->hasActiveFocus());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The weapon chips' numbers follow their refinement drop-downs.
    void refinementRelabelsItsChip()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        // A closed tile lays out nothing: open it first.
        QTRY_VERIFY(h.find(QStringLiteral("optionsTile:usualBuffs:header")));
        tap(h, h.find<QQuickItem>(QStringLiteral("optionsTile:usualBuffs:header")));
        const QString chip = QStringLiteral("usualBuffs/flagchip:elegyfortheendbuffOn");
        QTRY_VERIFY(h.find(chip));
        QVERIFY(textOf(h, chip + QStringLiteral(":label")).contains(QStringLiteral("+100")));
        QMetaObject::invokeMethod(h.page.get(), "applyControl",
                                  Q_ARG(QString, QStringLiteral("usualBuffs/dropdown:elegyfortheendref")),
                                  Q_ARG(QVariant, 5));
        QTRY_VERIFY(textOf(h, chip + QStringLiteral(":label")).contains(QStringLiteral("+200")));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(UsualBuffsUiTest)
#include "usualbuffsui_test.moc"
