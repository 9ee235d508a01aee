#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

namespace {

// An item's box in the coordinates of another.
QRectF boxIn(QQuickItem *item, QQuickItem *other)
{
    return item->mapRectToItem(other, QRectF(0, 0, item->width(), item->height()));
}

// The wrapping row of controls that holds an item.
QQuickItem *wrapOf(QQuickItem *item)
{
    while (item && !QByteArray(item->metaObject()->className()).startsWith("WrapLine"))
        item = item->parentItem();
    return item;
}

// Whether each run of the items (those at one height) has as much room on its
// left as on its right in the line.
bool centredRuns(QQuickItem *line, const QList<QQuickItem *> &items)
{
    QMap<int, QPair<double, double>> runs; // top -> leftmost, rightmost
    for (QQuickItem *item : items) {
        const QRectF box = boxIn(item, line);
        const int top = qRound(box.top());
        auto it = runs.find(top);
        if (it == runs.end())
            runs.insert(top, {box.left(), box.right()});
        else
            *it = {qMin(it->first, box.left()), qMax(it->second, box.right())};
    }
    for (const QPair<double, double> &run : std::as_const(runs))
        if (qAbs(run.first - (line->width() - run.second)) >= 1)
            return false;
    return true;
}

bool tileOpen(QmlHarness &h, const QString &key)
{
    QObject *tile = h.find(QStringLiteral("optionsTile:") + key);
    return tile && tile->property("expanded").toBool();
}

} // namespace

class OptionsPanelUiTest : public QObject {
    Q_OBJECT
private slots:
    void talentChipChangesTheCritPanel()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        const QString id = QStringLiteral("ganyu/flagchip:undividedheartOn");
        QTRY_VERIFY(h.find(id));
        auto *chip = h.find<QQuickItem>(id);
        QVERIFY(chip->isVisible());
        QCOMPARE(chip->property("selected").toBool(), false);
        const QString before = textOf(h, QStringLiteral("sumline:cr"));
        const double crBefore = h.page->state().allCR;

        tap(h, chip);
        QTRY_VERIFY(h.page->state().undividedheartOn);
        QTRY_VERIFY(textOf(h, QStringLiteral("sumline:cr")) != before);
        QCOMPARE(h.page->state().allCR, crBefore + 20);
        QCOMPARE(h.find<QQuickItem>(id), chip); // the same delegate, now selected
        QTRY_COMPARE(chip->property("selected").toBool(), true);

        tap(h, chip);
        QTRY_COMPARE(chip->property("selected").toBool(), false);
        QCOMPARE(textOf(h, QStringLiteral("sumline:cr")), before);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Another character's options replace the first one's; the slider of
    // Yoimiya's talent writes its stack.
    void optionsFollowTheCharacter()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        QTRY_VERIFY(h.find(QStringLiteral("ganyu/flagchip:ganyuc1On")));
        h.page->selectcharacter(QStringLiteral("yoimiya"));
        const QString sliderId = QStringLiteral("yoimiya/slider:tricksofthetroublemakerstack");
        QTRY_VERIFY(h.find(sliderId));
        QVERIFY(!h.find(QStringLiteral("ganyu/flagchip:ganyuc1On")));
        QVERIFY(h.find(QStringLiteral("heading:Talents")));

        auto *slider = h.find<QQuickItem>(sliderId);
        QMetaObject::invokeMethod(h.page.get(), "applyControl", Q_ARG(QString, sliderId), Q_ARG(QVariant, 4.0));
        QTRY_COMPARE(h.page->state().tricksofthetroublemakerstack, 4);
        QTRY_COMPARE(slider->property("value").toDouble(), 4.0);
        QCOMPARE(textOf(h, sliderId + QStringLiteral(":label")),
                 h.page->tr(QStringLiteral("Tricks of the Trouble-Maker:2% pryo per stack")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A chip beside a slider in one line (Eula's Grimheart2 chip and stack
    // slider), a slider line centred (her Glacial Illumination stack), and a
    // centred pair of chips (Hu Tao's talents).
    void placedLines()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h)); // the tile wide enough for the chip and the slider side by side
        h.page->selectcharacter(QStringLiteral("eula"));
        const QString chipId = QStringLiteral("eula/flagchip:grimheart2On");
        const QString stackId = QStringLiteral("sliderRow:eula/slider:grimheartstack");
        const QString glacialId = QStringLiteral("sliderRow:eula/slider:glacialilluminationstack");
        QTRY_VERIFY(h.find(chipId) && h.find(stackId) && h.find(glacialId));
        auto *chip = h.find<QQuickItem>(chipId);
        auto *stack = h.find<QQuickItem>(stackId);
        QQuickItem *line = wrapOf(chip);
        QVERIFY(line);
        QCOMPARE(wrapOf(stack), line);
        QTRY_VERIFY(boxIn(stack, line).left() >= boxIn(chip, line).right() + 10);
        QVERIFY(qAbs(boxIn(stack, line).center().y() - boxIn(chip, line).center().y()) < 1);

        auto *glacial = h.find<QQuickItem>(glacialId);
        QQuickItem *glacialLine = wrapOf(glacial);
        QVERIFY(glacialLine && glacialLine != line);
        QTRY_VERIFY(qAbs(boxIn(glacial, glacialLine).center().x() - glacialLine->width() / 2) < 1);

        h.page->selectcharacter(QStringLiteral("hutao"));
        QTRY_VERIFY(h.find(QStringLiteral("hutao/flagchip:lowhpOn")));
        auto *lowHp = h.find<QQuickItem>(QStringLiteral("hutao/flagchip:lowhpOn"));
        auto *paramita = h.find<QQuickItem>(QStringLiteral("hutao/flagchip:paramitapapilioOn"));
        QQuickItem *pair = wrapOf(lowHp);
        QCOMPARE(wrapOf(paramita), pair);
        // Side by side when they fit, else one under the other: either way
        // each run has as much room on its left as on its right.
        QTRY_VERIFY(centredRuns(pair, {lowHp, paramita}));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A tile opened or closed by the user stays so across rebuilds and while
    // it is away (the custom character's tile).
    void tilesKeepTheirOpenState()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        QTRY_VERIFY(h.find(QStringLiteral("optionsTile:usualBuffs")));
        QVERIFY(tileOpen(h, QStringLiteral("character")));
        QVERIFY(!tileOpen(h, QStringLiteral("usualBuffs")));
        QVERIFY(!h.find(QStringLiteral("optionsTile:diy")));

        tap(h, h.find<QQuickItem>(QStringLiteral("optionsTile:usualBuffs:header")));
        QTRY_VERIFY(tileOpen(h, QStringLiteral("usualBuffs")));
        tap(h, h.find<QQuickItem>(QStringLiteral("optionsTile:character:header")));
        QTRY_VERIFY(!tileOpen(h, QStringLiteral("character")));
        // A closed tile shows none of its controls (it does not even make them).
        auto *chip = h.find<QQuickItem>(QStringLiteral("ganyu/flagchip:ganyuc1On"));
        QVERIFY(!chip || !chip->isVisible());

        h.page->selectcharacter(QStringLiteral("diy"));
        QTRY_VERIFY(h.find(QStringLiteral("optionsTile:diy")));
        // Laid out below the other tiles before it is tapped.
        QTRY_VERIFY(h.find<QQuickItem>(QStringLiteral("optionsTile:diy"))->y() > 0);
        QVERIFY(!tileOpen(h, QStringLiteral("diy")));
        tap(h, h.find<QQuickItem>(QStringLiteral("optionsTile:diy:header")));
        QTRY_VERIFY(tileOpen(h, QStringLiteral("diy")));

        h.page->selectcharacter(QStringLiteral("ganyu"));
        QTRY_VERIFY(!h.find(QStringLiteral("optionsTile:diy")));
        h.page->selectcharacter(QStringLiteral("diy"));
        QTRY_VERIFY(h.find(QStringLiteral("optionsTile:diy")));
        QVERIFY(tileOpen(h, QStringLiteral("diy")));
        QVERIFY(tileOpen(h, QStringLiteral("usualBuffs")));
        QVERIFY(!tileOpen(h, QStringLiteral("character")));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(OptionsPanelUiTest)
#include "optionspanel_test.moc"
