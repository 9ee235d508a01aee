/*
 * Drives the live page through a fresh QmlHarness in each test and compares what the controls show
 * with the page's state. Every test loads the harness first, picks a character by direct call or
 * drawer tap, then looks up items by ids of the form character/kind:name. Changes may arrive late,
 * so the first check after one generally waits with a QTRY macro. Each test ends by requiring that
 * no QML warnings were raised along the way.
 */
#include "core/bars/bars.h"
#include "core/data/roster.h"
#include "eventwaits.h"
#include "main_screen/stats/buildpass.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

// Ayaka, Raiden, Eula and Itto on the live page: their options and damage
// rows come up without QML complaints, and Raiden's controls act as declared.
class CharacterPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with pagesLoad by name and runs that slot once per row. The column names
    // and types must match its QFETCH lines.
    void pagesLoad_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("option");
        QTest::newRow("ayaka") << "ayaka" << "ayaka/flagchip:ayakac6On";
        QTest::newRow("raiden") << "raiden" << "raiden/slider:resolvestack";
        QTest::newRow("eula") << "eula" << "eula/slider:glacialilluminationstack";
        QTest::newRow("itto") << "itto" << "itto/flagchip:bloodlineofthecrimsononiOn";
    }

    void pagesLoad()
    {
        QFETCH(QString, character);
        QFETCH(QString, option);
        QmlHarness h;
        QVERIFY(h.load());
        h.page->selectcharacter(character);
        QVERIFY(need<QObject>(h, option));
        QTRY_COMPARE(h.page->state().currentcharacter, character);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Ayaka chosen in the drawer after Ganyu, the start-up character: her
    // loop total is the one she has when chosen alone, without Ganyu's
    // sixth hit.
    void loopTotalAfterSwitching()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(need<QObject>(h, QStringLiteral("ganyu/flagchip:ganyuc1On")));
        // Above zero here, so the zero checked at the end shows that the switch cleared Ganyu's
        // value.
        QVERIFY(h.page->state().hit6dmgpercent > 0);
        h.page->drawerTap(QStringLiteral("char:ayaka"));
        const QString total = QStringLiteral("damageBlock:ayaka/normal/0");
        QVERIFY(need<QObject>(h, total));

        // The expected total comes from a fresh state that never held Ganyu, put through the build
        // pass with Ayaka's theme.
        MyHomePageState alone;
        runBuildPass(alone, *themeForCharacter(u"ayaka"));
        const DamageBlock want = builddamagebarwithcrit(alone, {}, {}, {}, {}, {}, alone.natkalldmg);
        // Looks the text up anew on each call, so QTRY_COMPARE sees the page's latest value on
        // every retry.
        const auto text = [&h](const QString &name) { return textOf(h, name); };
        QTRY_COMPARE(text(total + QStringLiteral(":nc")), want.nc.text);
        QCOMPARE(text(total + QStringLiteral(":exp")), want.exp.text);
        QCOMPARE(text(total + QStringLiteral(":c")), want.c.text);
        QCOMPARE(h.page->state().hit6dmgpercent, 0.0);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Yelan's drop-downs are 50 px wide: the chosen number still shows in full.
    void narrowDropDownShowsItsItem()
    {
        QmlHarness h;
        QVERIFY(h.load());
        h.page->selectcharacter(QStringLiteral("yelan"));
        const QString id = QStringLiteral("yelan/dropdown:yelanpartynum");
        NEED(box, h, id);
        QCOMPARE(box->width(), 50.0);
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("1"));
        auto *content = box->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        // Until the content has a size of its own, the width check below would pass trivially
        // against zero.
        QTRY_VERIFY(content->implicitWidth() > 0);
        QVERIFY2(content->width() >= content->implicitWidth(),
                 qPrintable(QStringLiteral("%1 < %2").arg(content->width()).arg(content->implicitWidth())));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void raidenControls()
    {
        QmlHarness h;
        QVERIFY(h.load());
        h.page->selectcharacter(QStringLiteral("raiden"));
        const QString chipId = QStringLiteral("raiden/inertchip:enlightenedone");
        const QString sliderId = QStringLiteral("raiden/slider:resolvestack");
        NEED_AS(QObject, chipIdItem, h, chipId);
        QTRY_VERIFY(chipIdItem->property("selected").toBool());

        // A copy, so later changes to the page cannot alter the value compared against.
        const MyHomePageState before = h.page->state();
        QMetaObject::invokeMethod(h.page.get(), "applyControl", Q_ARG(QString, chipId), Q_ARG(QVariant, false));
        // No change is expected, so a QTRY check would pass at once, before a late rebuild could
        // show.
        QVERIFY(settle()); // its rebuild, were there one, has run
        QCOMPARE(h.page->state().resolvestack, before.resolvestack);
        NEED_AS(QObject, chipIdItem2, h, chipId);
        QVERIFY(chipIdItem2->property("selected").toBool());

        QMetaObject::invokeMethod(h.page.get(), "applyControl", Q_ARG(QString, sliderId), Q_ARG(QVariant, 17.0));
        // The double 17.0 must reach the state as 17, then come back to the slider as its value.
        QTRY_COMPARE(h.page->state().resolvestack, 17);
        NEED_AS(QObject, sliderIdItem, h, sliderId);
        QTRY_COMPARE(sliderIdItem->property("value").toDouble(), 17.0);
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(CharacterPagesTest)
#include "characterpages_test.moc"
