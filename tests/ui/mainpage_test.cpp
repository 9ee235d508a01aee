#include "appshell.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QTest>

class MainPageTest : public QObject {
    Q_OBJECT
private slots:
    void loadsWithoutWarnings()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(h.window());
        QCOMPARE(h.window()->title(), QStringLiteral("Lumivane"));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void themeAndLanguageRebind()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(h.find(QStringLiteral("appBarTitle")));
        h.shell->setThemeId(12);
        QCOMPARE(h.shell->primary(), QColor(QStringLiteral("#F44336")));
        QCOMPARE(h.prefs.values.value(QStringLiteral("selectedThemeId")), QStringLiteral("12"));
        h.shell->setLocale(QStringLiteral("zh_CN"));
        QCOMPARE(h.find(QStringLiteral("appBarTitle"))->property("text").toString(), h.shell->tr(QStringLiteral("title")));
        QVERIFY(h.shell->tr(QStringLiteral("title")) != QStringLiteral("title"));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(MainPageTest)
#include "mainpage_test.moc"
