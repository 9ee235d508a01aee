#include "analysis/cards.h"
#include "analysis/gains.h"
#include "eventwaits.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QtTest>

namespace {

int countIn(QQuickItem *root, const QString &prefix)
{
    if (!root)
        return 0;
    int n = root->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        n += countIn(child, prefix);
    return n;
}

// Presses the floating button and waits for the dialog to be open.
QQuickItem *openFromButton(QmlHarness &h, QObject *dialog)
{
    auto *button = need(h, QStringLiteral("analysisButton"));
    if (!button || !dialog)
        return nullptr;
    clickCentre(h, button);
    if (!QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, kMadeWithinMs))
        return nullptr;
    return dialog->property("contentItem").value<QQuickItem *>();
}

} // namespace

class AnalysisDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Ganyu's card opens from the floating button; a tap on it closes the
    // dialog with "user1" and rebuilds the page once.
    void tappingACardClosesWithOneRebuild()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QCOMPARE(h.page->state().currentcharacter, QStringLiteral("ganyu"));
        QObject *dialog = dialogNamed(h, QStringLiteral("panelAnalysisDialog"));
        QVERIFY(dialog);
        QVERIFY(settle());

        QQuickItem *content = openFromButton(h, dialog);
        QVERIFY(content);
        QCOMPARE(dialog->property("title").toString(), h.page->tr(QStringLiteral("Panel Analysis")));
        NEED(card, content, QStringLiteral("analysisCard:ganyu:1"));
        QCOMPARE(countIn(content, QStringLiteral("analysisCard:")), 1);
        QTRY_COMPARE(countIn(card, QStringLiteral("analysisRow:")), 6);
        // The row shows the gain the card model computes from the page's state.
        const std::vector<AnalysisCard> cards = analysisCards(h.page->state());
        NEED(atk, card, QStringLiteral("analysisRow:ATK"));
        NEED(leftGain, atk, QStringLiteral("leftGain"));
        QCOMPARE(leftGain->property("text").toString(),
                 gainText(h.page->tr(QStringLiteral("DMG")), cards.front().rows.front().left));

        const int rebuilds = h.page->rebuildCount();
        clickCentre(h, card);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(h.page->state().dialoglabel, QStringLiteral("user1"));
        QTRY_COMPARE(h.page->rebuildCount(), rebuilds + 1);
        QVERIFY(settle()); // a second rebuild would have run by now
        QCOMPARE(h.page->rebuildCount(), rebuilds + 1);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void dismissingChangesNothing()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *dialog = dialogNamed(h, QStringLiteral("panelAnalysisDialog"));
        QVERIFY(dialog);
        QVERIFY(settle()); // the rebuilds under way counted
        const int rebuilds = h.page->rebuildCount();

        QVERIFY(openFromButton(h, dialog));
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(settle());
        QCOMPARE(h.page->rebuildCount(), rebuilds);
        QCOMPARE(h.page->state().dialoglabel, QString());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Zhongli's only card is the message card, and it closes the dialog too.
    void messageCardCloses()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        h.page->selectcharacter(QStringLiteral("zhongli"));
        QTRY_COMPARE(h.page->state().currentcharacter, QStringLiteral("zhongli"));
        QObject *dialog = dialogNamed(h, QStringLiteral("panelAnalysisDialog"));
        QVERIFY(dialog);
        QQuickItem *content = openFromButton(h, dialog);
        QVERIFY(content);
        NEED(card, content, QStringLiteral("analysisCard:zhongli:1"));
        QCOMPARE(countIn(card, QStringLiteral("analysisRow:")), 0);
        NEED(target, card, QStringLiteral("analysisTarget"));
        QCOMPARE(target->property("text").toString(),
                 h.page->tr(QStringLiteral("There is no panel analysis for current charater")));
        clickCentre(h, card);
        QTRY_COMPARE(h.page->state().dialoglabel, QStringLiteral("user1"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a phone the dialog's frame stands on whole pixels: its background is
    // drawn through a layer (for the shadow), and a layer placed between
    // pixels is sampled across them, which cuts notches into its corners and
    // leaves a grey line at its edges.
    void frameOnWholePixelsOnAPhone_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("cards");
        QTest::newRow("zhongli: message") << "zhongli" << 1;
        QTest::newRow("tighnari: message") << "tighnari" << 1;
        QTest::newRow("diy: no card") << "diy" << 0;
        QTest::newRow("ganyu") << "ganyu" << 1;
        QTest::newRow("tartaglia: two cards") << "tartaglia" << 2;
    }
    void frameOnWholePixelsOnAPhone()
    {
        QFETCH(QString, character);
        QFETCH(int, cards);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.page->selectcharacter(character);
        QTRY_COMPARE(h.page->state().currentcharacter, character);
        QObject *dialog = dialogNamed(h, QStringLiteral("panelAnalysisDialog"));
        QVERIFY(dialog);
        QQuickItem *content = openFromButton(h, dialog);
        QVERIFY(content);
        QTRY_COMPARE(countIn(content, QStringLiteral("analysisCard:")), cards);
        auto *frame = dialog->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        QTRY_COMPARE(frame->scale(), 1.0);
        QTRY_COMPARE(dialog->property("opacity").toDouble(), 1.0);
        const QRectF shown = shownRect(frame);
        QVERIFY2(offWholePixels(shown).isEmpty(), qPrintable(offWholePixels(shown)));
        // Inside the window, and the cards within the frame.
        QVERIFY(QRectF(0, 0, 412, 915).contains(shown));
        for (int i = 1; i <= cards; ++i) {
            NEED(card, content, QStringLiteral("analysisCard:%1:%2").arg(character).arg(i));
            const QRectF at(card->mapToScene(QPointF(0, 0)), card->size());
            QVERIFY(at.left() >= shown.left() && at.right() <= shown.right());
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(AnalysisDialogTest)
#include "analysisdialog_test.moc"
