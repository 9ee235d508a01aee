/*
 * Checks the icons from the table up to the screen. The name table is held against the embedded
 * font and the font package's own list, then the icons on the loaded page and in the drawer are
 * checked for a one-character text in that font. A selected chip's check mark is tried in three
 * languages, and a small QML scene built from a string shows which icons turn round in a
 * right-to-left layout. The later tests look up expected glyphs with iconName(), so they rely on
 * the table being right.
 */
#include "appshell.h"
#include "icons.h"
#include "pagecontroller.h"
#include "lookups.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

namespace {
// The font package's own name list: "name": codepoint.
const char kFontNameList[] = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";

// Walks the visual tree depth first and appends to the list, so several roots can be gathered into
// one. QML gives a type defined in Icon.qml a class name with a generated number at its end, which
// is why only the start is compared.
void collectIcons(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("Icon_QMLTYPE")))
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectIcons(child, out);
}
} // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs three checks on each table entry: its name is not repeated, the package's list gives
    // the same codepoint, and the embedded font has a glyph for it. The package's list must be
    // installed on the machine, or the test fails.
    void tableAgreesWithTheEmbeddedFont()
    {
        QFile font(QString::fromLatin1(kIconFontPath));
        QVERIFY2(font.open(QIODevice::ReadOnly), "icon font is not embedded");
        // The size of 24 has no bearing on the result, as which characters a font covers does not
        // depend on it.
        const QRawFont raw(font.readAll(), 24);
        QVERIFY(raw.isValid());
        QFile licence(QString::fromLatin1(kIconFontLicencePath));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        QVERIFY(licence.readAll().contains("Apache License"));

        QFile names(QString::fromLatin1(kFontNameList));
        QVERIFY2(names.open(QIODevice::ReadOnly), "the font package's name list is missing");
        const QString list = QString::fromUtf8(names.readAll());
        // Holds views, not copies, so the names must outlive the set.
        QSet<QStringView> seen;
        for (const IconName &icon : IconNames) {
            QVERIFY2(!seen.contains(icon.name), qPrintable(icon.name.toString()));
            seen.insert(icon.name);
            // The quotes around the name keep a short name from matching a longer one: "check"
            // does not match the row of "check_box".
            const QRegularExpression row(QStringLiteral("\"%1\": ([0-9a-f]+),").arg(icon.name));
            const QRegularExpressionMatch m = row.match(list);
            QVERIFY2(m.hasMatch(), qPrintable(icon.name.toString() + QStringLiteral(" is not a name of the font")));
            // The list writes hexadecimal without a prefix, so the base is given: "ff" reads as
            // 255.
            QCOMPARE(m.captured(1).toUInt(nullptr, 16), uint(icon.codepoint));
            QVERIFY2(raw.supportsCharacter(QChar(icon.codepoint)), qPrintable(icon.name.toString()));
        }
    }

    // Every Icon on the main page draws a glyph of the loaded font; the action
    // buttons, the floating button and the drawer's page entries each have one.
    void mainPageIconsDrawGlyphs()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
        // The drawer's rows are looked up only after it has been opened, and the wait for one page
        // row shows that the list has been filled.
        QMetaObject::invokeMethod(drawer, "open");
        QVERIFY(need<QObject>(h, QStringLiteral("drawerIcon:page:WebsitePage")));
        for (const QString &name : {QStringLiteral("actionIcon:import"), QStringLiteral("actionIcon:export"),
                                    QStringLiteral("actionIcon:share"), QStringLiteral("actionIcon:uid"),
                                    QStringLiteral("actionIcon:paste"), QStringLiteral("analysisIcon"),
                                    QStringLiteral("drawerIcon:website"), QStringLiteral("drawerIcon:page:RevudAvidPage"),
                                    QStringLiteral("drawerIcon:page:WebsitePage")})
            QVERIFY(need<QObject>(h, name));

        QList<QQuickItem *> icons;
        collectIcons(h.window()->contentItem(), icons);
        NEED(drawerList, h, QStringLiteral("drawerList"));
        collectIcons(drawerList, icons);
        // Nine names are awaited above, so fewer icons here means the walk has missed some.
        // Without this an empty list would pass the loop with nothing checked.
        QVERIFY(icons.size() >= 9);
        // If the font had not loaded, two empty family names could compare equal below.
        QVERIFY(!Icons::family().isEmpty());
        for (QQuickItem *icon : icons) {
            if (icon->property("name").toString().isEmpty())
                continue; // a drawer row without an icon (characters show pictures)
            // A single character is the glyph; an icon showing its name as plain text, or nothing,
            // fails here.
            QVERIFY2(icon->property("text").toString().size() == 1, qPrintable(icon->property("name").toString()));
            QCOMPARE(icon->property("font").value<QFont>().family(), Icons::family());
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A selected filter chip's check mark is the icon font's glyph in every
    // language: the text fonts draw U+2713 as a tick in English but as a
    // square-root sign in the Chinese and Japanese fallbacks.
    void selectedChipCheckIsTheIconGlyph_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh_CN";
        QTest::newRow("ja") << "ja";
    }
    void selectedChipCheckIsTheIconGlyph()
    {
        QFETCH(QString, locale);
        QmlHarness h;
        QVERIFY(h.load());
        h.shell->setLocale(locale);
        // Switching the state flag is what selects the chip, so the mark is looked up only after
        // that.
        h.page->setState([](MyHomePageState &s) { s.undividedheartOn = true; });
        const QString chipName = QStringLiteral("ganyu/flagchip:undividedheartOn");
        NEED(chip, h, chipName);
        QTRY_VERIFY(chip->property("selected").toBool());
        NEED(check, h, chipName + QStringLiteral(":check"));
        QVERIFY(check->isVisible());
        QCOMPARE(check->property("text").toString(), QString(QChar(iconName(u"check")->codepoint)));
        QCOMPARE(check->property("font").value<QFont>().family(), Icons::family());
        // The label starts after the mark, not over it.
        NEED(label, h, chipName + QStringLiteral(":label"));
        QVERIFY(label->x() >= check->x() + check->width());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Arrows and chevrons turn round in a right-to-left layout, while link and expand_more stay as
    // they are. The left-to-right row shows that the layout, not the name alone, causes the turn.
    void directionalIconsMirror_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("chevron_left ltr") << "chevron_left" << false << false;
        QTest::newRow("chevron_left rtl") << "chevron_left" << true << true;
        QTest::newRow("chevron_right rtl") << "chevron_right" << true << true;
        QTest::newRow("back arrow rtl") << "arrow_back" << true << true;
        QTest::newRow("link rtl") << "link" << true << false;
        QTest::newRow("expand_more rtl") << "expand_more" << true << false;
    }
    void directionalIconsMirror()
    {
        QFETCH(QString, name);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, mirrored);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The direction is set on the outer Item, and childrenInherit hands it down; without that
        // line the Icon inside would not be mirrored.
        component.setData(QStringLiteral("import QtQuick\nimport Lumivane\nItem {\n"
                                         "  LayoutMirroring.enabled: %1\n  LayoutMirroring.childrenInherit: true\n"
                                         "  Icon { objectName: \"icon\"; name: \"%2\" }\n}\n")
                              .arg(rightToLeft ? QStringLiteral("true") : QStringLiteral("false"), name)
                              .toUtf8(),
                          QUrl());
        // Declared after the engine and the component, so it is destroyed before them.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QObject *icon = root->findChild<QObject *>(QStringLiteral("icon"));
        QVERIFY(icon);
        QCOMPARE(icon->property("mirrored").toBool(), mirrored);
        // Mirroring must not swap the glyph: chevron_left keeps its own codepoint and is only
        // drawn turned round.
        QCOMPARE(icon->property("text").toString(), QString(QChar(iconName(name)->codepoint)));
    }
};

LUMIVANE_TEST(IconsTest)
#include "icons_test.moc"
