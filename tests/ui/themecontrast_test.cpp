#include "appshell.h"
#include "core/palette.h"
#include "core/theme/themetable.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {
QString hexOf(const QVariant &colour)
{
    return colour.value<QColor>().name(QColor::HexRgb).toUpper();
}

QQuickItem *backgroundOf(QQuickItem *control)
{
    return control ? control->property("background").value<QQuickItem *>() : nullptr;
}
} // namespace

// What the player reads where the theme meets text, read from the drawn items
// in each of the eighteen themes: the app bar (title, menu icon, version box),
// the floating button, an action button, the drawer header and the uid
// dialog's count-down button. One page serves every theme.
class ThemeContrastTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QmlHarness> h;

    // Missing, the test fails naming it; what it is read against then is nullptr.
    QQuickItem *item(const QString &name) const { return need(*h, name); }

private slots:
    void initTestCase()
    {
        h = std::make_unique<QmlHarness>();
        QVERIFY(h->load());
        QVERIFY(QTest::qWaitForWindowExposed(h->window()));
        NEED_AS(QObject, drawer, *h, QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QVERIFY(item(QStringLiteral("drawer:header")));
        // The uid dialog stands over the drawer; both stay open for every theme.
        NEED_AS(QObject, actionUid, *h, QStringLiteral("action:uid"));
        QMetaObject::invokeMethod(actionUid, "clicked");
        NEED_AS(QObject, uidImportDialog, *h, QStringLiteral("uidImportDialog"));
        QTRY_VERIFY(uidImportDialog->property("opened").toBool());
    }
    void cleanupTestCase() { h.reset(); }

    void textsReadInEveryTheme_data()
    {
        QTest::addColumn<int>("id");
        for (int id = 0; id < kThemeCount; ++id)
            QTest::addRow("%d %s", id, qPrintable(swatchName(*themeFor(id).primary))) << id;
    }
    void textsReadInEveryTheme()
    {
        QFETCH(int, id);
        h->shell->setThemeId(id);
        auto *appBar = item(QStringLiteral("appBar"));
        QVERIFY(backgroundOf(appBar));
        QTRY_COMPARE(hexOf(backgroundOf(appBar)->property("color")), themeFill(id));

        NEED(header, item(QStringLiteral("drawer:header")), QStringLiteral("drawerHeader"));
        NEED(importButton, *h, QStringLiteral("uidImportButton"));
        struct Pair {
            const char *what;
            QQuickItem *text;
            QQuickItem *ground;
        };
        const Pair pairs[] = {
            {"app bar title", item(QStringLiteral("appBarTitle")), backgroundOf(appBar)},
            {"app bar menu icon", item(QStringLiteral("drawerButtonIcon")), backgroundOf(appBar)},
            {"app bar version", item(QStringLiteral("appBarVersion")), item(QStringLiteral("appBarVersionBox"))},
            {"floating button icon", item(QStringLiteral("analysisIcon")), backgroundOf(item(QStringLiteral("analysisButton")))},
            {"action button label", item(QStringLiteral("actionLabel:uid")), backgroundOf(item(QStringLiteral("action:uid")))},
            {"action button icon", item(QStringLiteral("actionIcon:uid")), backgroundOf(item(QStringLiteral("action:uid")))},
            {"drawer header name", need(header->parentItem(), QStringLiteral("drawerHeaderName")), header},
            {"drawer header subtitle", need(header->parentItem(), QStringLiteral("drawerHeaderSubtitle")), header},
            {"import label", need(importButton, QStringLiteral("countDownLabel")), backgroundOf(importButton)},
            {"count-down seconds", need(importButton, QStringLiteral("countDownSeconds")),
             need(importButton, QStringLiteral("countDownBadge"))},
        };
        for (const Pair &p : pairs) {
            QVERIFY2(p.text && p.ground, p.what);
            const QString ink = hexOf(p.text->property("color"));
            const QString ground = hexOf(p.ground->property("color"));
            const double ratio = contrastRatio(ink, ground);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                  .arg(QLatin1String(p.what), ink, ground)
                                                  .arg(ratio, 0, 'f', 2)));
        }
        // The fills are the theme's, not some other readable colour.
        QCOMPARE(hexOf(header->property("color")), themeFill(id));
        QCOMPARE(hexOf(backgroundOf(importButton)->property("color")), themeFill(id));
        NEED(version, *h, QStringLiteral("appBarVersion"));
        QCOMPARE(hexOf(version->property("color")), themeFill(id));
        QVERIFY_NO_QML_WARNINGS(*h);
    }
};

LUMIVANE_TEST(ThemeContrastTest)
#include "themecontrast_test.moc"
