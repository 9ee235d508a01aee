#include "appshell.h"
#include "main_screen/characters/diy.h"
#include "main_screen/panels/manualadjuststile.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QSet>
#include <QTest>

namespace {

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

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
        QVERIFY(need<QObject>(h, title));
        NEED(optionsTileDiyHeader, h, QStringLiteral("optionsTile:diy:header"));
        tap(h, optionsTileDiyHeader);
        const QString fieldId = QStringLiteral("diy/decimalfield:manualnormalatk");
        NEED(field, h, fieldId);
        QTRY_VERIFY(field->isVisible());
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

    // On a phone, each chip of the "Manual Adjusts" and custom character tiles
    // keeps its number field beside it on the same line: the field's caption
    // wraps or shrinks instead, the field keeps its size, and nothing leaves
    // the tile or runs into the chip. The custom fields' captions, which
    // repeat their chips, are left out on a phone, on every line and in every
    // language alike; on anything wider every caption shows.
    void chipsKeepTheirFieldsBesideThem_data()
    {
        addLocaleWidthRows({360, 412, 460, 1920});
    }
    void chipsKeepTheirFieldsBesideThem()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        const bool phone = width < 460;
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, width > 1000 ? 1080 : 915));
        h.shell->setLocale(locale);
        h.page->selectcharacter(QStringLiteral("diy"));
        QObject *panel = h.page->panel(QStringLiteral("optionsPanel"));
        QVERIFY(panel);
        QVERIFY(need<QObject>(h, QStringLiteral("optionsTile:diy")));
        for (const char *tile : {"manualAdjusts", "diy"})
            QMetaObject::invokeMethod(panel, "setTileExpanded", Q_ARG(QString, QString::fromLatin1(tile)),
                                      Q_ARG(bool, true));

        std::vector<ControlDescriptor> controls = manualAdjustsControls();
        const std::vector<ControlDescriptor> &diy = diyTileControls();
        controls.insert(controls.end(), diy.begin(), diy.end());
        int pairs = 0;
        QSet<bool> optionalShown; // on every line of the tile or on none, by the width alone
        for (std::size_t i = 1; i < controls.size(); ++i) {
            if (controls[i].line != LineBreak::Beside)
                continue;
            ++pairs;
            const QString chipId = controls[i - 1].id;
            const QString fieldId = controls[i].id;
            NEED(chip, h, chipId);
            NEED(field, h, fieldId);
            NEED(caption, h, fieldId + QStringLiteral(":caption"));
            NEED(tile, h, QStringLiteral("optionsTile:") + fieldId.section(u'/', 0, 0));
            QTRY_VERIFY(tile->property("expanded").toBool() && field->isVisible());
            const QString what = QStringLiteral("%1 (%2) at %3 px, line %4").arg(fieldId, textOf(h, chipId)).arg(width).arg(tile->width());
            // Laid out: the field beside the chip, its box centred on the chip's line.
            const auto besideOnOneLine = [&] {
                const QRectF c = sceneRect(chip);
                const QRectF f = sceneRect(field);
                return f.left() > c.right() && qAbs(c.center().y() - f.center().y()) < 1;
            };
            QTRY_VERIFY2(besideOnOneLine(), qPrintable(what));
            const QRectF c = sceneRect(chip);
            const QRectF f = sceneRect(field);
            const QRectF t = sceneRect(tile);
            QVERIFY2(c.left() >= t.left() && f.right() <= t.right() + 0.5, qPrintable(what));
            QVERIFY2(qAbs(f.width() - 100) < 0.5 && qAbs(f.height() - 50) < 0.5, qPrintable(what));
            if (controls[i].captionFromWidth > 0)
                optionalShown.insert(caption->isVisible());
            if (!caption->isVisible()) {
                QVERIFY2(controls[i].captionFromWidth > 0 && phone, qPrintable(what));
                continue;
            }
            const QRectF words = sceneRect(caption);
            QVERIFY2(words.left() >= c.right() && words.right() <= f.left(), qPrintable(what));
            // The caption stays whole and readable.
            QVERIFY2(!caption->property("truncated").toBool(), qPrintable(what));
            QVERIFY2(caption->property("contentWidth").toDouble() <= caption->width() + 0.5, qPrintable(what));
            QVERIFY2(qAbs(words.center().y() - f.center().y()) < f.height() / 2, qPrintable(what));
        }
        QCOMPARE(pairs, 16);
        QCOMPARE(optionalShown, QSet<bool>{!phone});
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(CustomCharacterUiTest)
#include "customcharacterui_test.moc"
