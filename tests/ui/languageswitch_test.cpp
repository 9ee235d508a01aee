#include "core/i18n/localization.h"
#include "pagecontroller.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QTest>

// A language switch hands the controls new item texts; what they show must
// still be what the state holds.
class LanguageSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void mainStatDropDownsKeepTheStoredItem()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QObject *goblet = nullptr;
        QTRY_VERIFY((goblet = h.find(QStringLiteral("dropdown:artifact4mainstatcat"))));
        QObject *sands = h.find(QStringLiteral("dropdown:artifact3mainstatcat"));
        QVERIFY(sands);
        QTRY_COMPARE(goblet->property("currentIndex").toInt(), 7); // Cryo, code 8
        QCOMPARE(sands->property("currentIndex").toInt(), 1);    // ATK%, code 2

        h.page->drawerTap(QStringLiteral("lang:ja"));
        QTRY_COMPARE(goblet->property("displayText").toString(), h.localization->tr(QStringLiteral("Cryo Damage")) + u'%');
        QCOMPARE(goblet->property("currentIndex").toInt(), 7);
        QCOMPARE(sands->property("currentIndex").toInt(), 1);
        QCOMPARE(h.page->state().artifact4mainstatcat, 8);
        QCOMPARE(h.page->state().artifact3mainstatcat, 2);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(LanguageSwitchTest)
#include "languageswitch_test.moc"
