/*
 * Tests the translator by itself first, calling it with a context and a key and no page loaded,
 * then a language switch on the loaded page. The switch goes through the drawer's language row,
 * and the drop-downs' index, shown text and stored code are compared with those from before it.
 * The stored codes start at 1 and the indexes at 0, so code 8 sits at index 7.
 */
#include "appshell.h"
#include "core/i18n/localization.h"
#include "pagecontroller.h"
#include "lookups.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QTest>

// A language switch hands the controls new item texts; what they show must
// still be what the state holds.
class LanguageSwitchTest : public QObject {
    Q_OBJECT
private slots:
    // The app's translator answers our QML files' texts and leaves Qt's own
    // (asked under Qt's class names) to Qt.
    void translatorAnswersOnlyOurContexts_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("answer"); // null: left to Qt
        QTest::newRow("our page") << QByteArray("AppWidgetPage") << QByteArray("How to obtain cookie")
                                  << QStringLiteral("如何获取 Cookie");
        // A key without a translation comes back as itself, not as null, when the context is ours.
        QTest::newRow("our dialog, a key no table has")
            << QByteArray("UidImportDialog") << QByteArray("UID:") << QStringLiteral("UID:");
        QTest::newRow("layout direction") << QByteArray("QGuiApplication") << QByteArray("QT_LAYOUT_DIRECTION") << QString();
        QTest::newRow("type loader") << QByteArray("QQmlImportDatabase") << QByteArray("is not a type") << QString();
        // The same key as in the first row, so only the context can make the difference.
        QTest::newRow("Qt's text that is also our key")
            << QByteArray("QQuickTextInput") << QByteArray("How to obtain cookie") << QString();
    }
    void translatorAnswersOnlyOurContexts()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, key);
        QFETCH(QString, answer);
        QmlHarness h;
        h.shell->setLocale(QStringLiteral("zh_CN"));
        const QString got = h.translator->translate(context.constData(), key.constData());
        QCOMPARE(got, answer);
        // QCOMPARE takes a null and an empty string as equal, but Qt looks further only after a
        // null one, so this is checked apart.
        QCOMPARE(got.isNull(), answer.isNull());
    }

    void mainStatDropDownsKeepTheStoredItem()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(QObject, goblet, h, QStringLiteral("dropdown:artifact4mainstatcat"));
        NEED_AS(QObject, sands, h, QStringLiteral("dropdown:artifact3mainstatcat"));
        QTRY_COMPARE(goblet->property("currentIndex").toInt(), 7); // Cryo, code 8
        QCOMPARE(sands->property("currentIndex").toInt(), 1);    // ATK%, code 2

        h.page->drawerTap(QStringLiteral("lang:ja"));
        // Waiting for the Japanese text makes sure the items have been replaced before the indexes
        // are read.
        QTRY_COMPARE(goblet->property("displayText").toString(), h.localization->tr(QStringLiteral("Cryo Damage")) + u'%');
        QCOMPARE(goblet->property("currentIndex").toInt(), 7);
        QCOMPARE(sands->property("currentIndex").toInt(), 1);
        // An index that jumped while the items changed could have been written back, so the state
        // is checked as well.
        QCOMPARE(h.page->state().artifact4mainstatcat, 8);
        QCOMPARE(h.page->state().artifact3mainstatcat, 2);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(LanguageSwitchTest)
#include "languageswitch_test.moc"
