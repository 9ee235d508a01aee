#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

class CustomCharacterUiTest : public QObject {
    Q_OBJECT
private slots:
    // Typing the custom character's normal-attack multiplier: its tile's rows
    // follow each keystroke, the field keeps focus, and a third decimal is
    // refused.
    void typingAMultiplierChangesItsRows()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        h.page->selectcharacter(QStringLiteral("diy"));
        const QString title = QStringLiteral("damageBlock:diy/normal/0");
        QTRY_VERIFY(h.find(title));
        QTRY_VERIFY(h.find(QStringLiteral("optionsTile:diy:header")));
        tap(h, h.find<QQuickItem>(QStringLiteral("optionsTile:diy:header")));
        const QString fieldId = QStringLiteral("diy/decimalfield:manualnormalatk");
        QTRY_VERIFY(h.find<QQuickItem>(fieldId) && h.find<QQuickItem>(fieldId)->isVisible());
        auto *field = h.find<QQuickItem>(fieldId);
        QCOMPARE(field->property("text").toString(), QStringLiteral("100"));
        const QString labelBefore = textOf(h, title, "label");
        QVERIFY(labelBefore.endsWith(QStringLiteral(":(100.0%)")));
        const QString expBefore = textOf(h, title, "expText");

        tap(h, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_End);
        for (char c : {'.', '2', '5', '9'})
            QTest::keyClick(h.window(), c);
        QCOMPARE(field->property("text").toString(), QStringLiteral("100.25"));
        QTRY_COMPARE(h.page->state().manualnormalatk, 100.25);
        QTRY_VERIFY(textOf(h, title, "label").endsWith(QStringLiteral(":(100.25%)")));
        QVERIFY(textOf(h, title, "expText") != expBefore);
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("cursorPosition").toInt(), 6);

        // Emptied: 0.0 is stored, the field stays empty and the rows read 0.
        QTest::keyClick(h.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTRY_COMPARE(h.page->state().manualnormalatk, 0.0);
        QCOMPARE(field->property("text").toString(), QString());
        QTRY_COMPARE(textOf(h, title, "expText"), QStringLiteral("0.0"));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(CustomCharacterUiTest)
#include "customcharacterui_test.moc"
