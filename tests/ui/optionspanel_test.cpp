#include "eventwaits.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "storefields.h"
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

// A character's page with the given fields set and one of its option
// sliders shown and in reach (its tile opened when closed); nullptr when the
// slider is missing.
QQuickItem *optionSliderAt(QmlHarness &h, const QString &character, const QString &sliderId,
                           const QVariantMap &fields)
{
    if (!h.load() || !showPage(h))
        return nullptr;
    h.page->selectcharacter(character);
    if (!need<QObject>(h, sliderId))
        return nullptr;
    const int rebuilds = h.page->rebuildCount();
    h.page->setState([&](MyHomePageState &s) { storeFields(s, fields); });
    if (!QTest::qWaitFor([&] { return h.page->rebuildCount() > rebuilds; }))
        return nullptr;
    auto *slider = need(h, sliderId);
    // Placed where the next frame draws it before the page scrolls to it.
    if (!slider || !QTest::qWaitFor([&] { return slider->isVisible() && slider->width() > 0; }) || !waitForFrame(h))
        return nullptr;
    scrollPageTo(h, slider);
    return slider;
}

int stored(QmlHarness &h, const QString &field)
{
    return readIntField(h.page->state(), field).value_or(-1);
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
        NEED(chip, h, id);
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
        QVERIFY(need<QObject>(h, QStringLiteral("ganyu/flagchip:ganyuc1On")));
        h.page->selectcharacter(QStringLiteral("yoimiya"));
        const QString sliderId = QStringLiteral("yoimiya/slider:tricksofthetroublemakerstack");
        QVERIFY(need<QObject>(h, sliderId));
        QVERIFY(!h.find(QStringLiteral("ganyu/flagchip:ganyuc1On")));
        QVERIFY(need<QObject>(h, QStringLiteral("heading:Talents")));

        NEED(slider, h, sliderId);
        QMetaObject::invokeMethod(h.page.get(), "applyControl", Q_ARG(QString, sliderId), Q_ARG(QVariant, 4.0));
        QTRY_COMPARE(h.page->state().tricksofthetroublemakerstack, 4);
        QTRY_COMPARE(slider->property("value").toDouble(), 4.0);
        QCOMPARE(textOf(h, sliderId + QStringLiteral(":label")),
                 h.page->tr(QStringLiteral("Tricks of the Trouble-Maker:2% pryo per stack")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A character's option sliders stepped by their arrow keys: right up,
    // left down, one stop a press, and no further than the ends the state
    // gives them (Yae's and Ayato's second constellations move them).
    void optionSlidersStepByKeys_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QList<int>>("after");
        using M = QVariantMap;
        QTest::newRow("yae level up to 3") << "yae" << "sesshousakuralv" << M{{"sesshousakuralv", 2}} << true
                                           << QList<int>{3, 3};
        QTest::newRow("yae level down to 1") << "yae" << "sesshousakuralv" << M{{"sesshousakuralv", 2}} << false
                                             << QList<int>{1, 1};
        QTest::newRow("yae C2 level up to 4") << "yae" << "sesshousakuralv"
                                              << M{{"yaec2On", true}, {"sesshousakuralv", 3}} << true
                                              << QList<int>{4, 4};
        QTest::newRow("yae C2 level down to 2") << "yae" << "sesshousakuralv"
                                                << M{{"yaec2On", true}, {"sesshousakuralv", 3}} << false
                                                << QList<int>{2, 2};
        QTest::newRow("ayato stacks up to 4") << "ayato" << "namisenstack" << M{{"namisenstack", 3}} << true
                                              << QList<int>{4, 4};
        QTest::newRow("ayato C2 stacks up to 5") << "ayato" << "namisenstack"
                                                 << M{{"ayatoc2On", true}, {"namisenstack", 4}} << true
                                                 << QList<int>{5, 5};
        QTest::newRow("raiden resolve up to 60") << "raiden" << "resolvestack" << M{{"resolvestack", 58}} << true
                                                 << QList<int>{59, 60, 60};
        QTest::newRow("raiden resolve down to 0") << "raiden" << "resolvestack" << M{{"resolvestack", 1}} << false
                                                  << QList<int>{0, 0};
        QTest::newRow("yoimiya stacks up to 10") << "yoimiya" << "tricksofthetroublemakerstack"
                                                 << M{{"tricksofthetroublemakerstack", 9}} << true
                                                 << QList<int>{10, 10};
    }
    void optionSlidersStepByKeys()
    {
        QFETCH(QString, character);
        QFETCH(QString, field);
        QFETCH(QVariantMap, fields);
        QFETCH(bool, up);
        QFETCH(QList<int>, after);
        QmlHarness h;
        const QString id = character + QStringLiteral("/slider:") + field;
        QQuickItem *slider = optionSliderAt(h, character, id, fields);
        QVERIFY(slider);
        const int start = fields.value(field).toInt();
        QCOMPARE(stored(h, field), start);
        // A click on the thumb takes the focus and leaves the value.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, sliderThumbPoint(slider));
        QTRY_VERIFY(slider->hasActiveFocus());
        QVERIFY(settle()); // what the click set off has run
        QCOMPARE(stored(h, field), start);
        for (int i = 0; i < after.size(); ++i) {
            QTest::keyClick(h.window(), up ? Qt::Key_Right : Qt::Key_Left);
            const QString where = QStringLiteral("press %1: ").arg(i + 1);
            QTRY_VERIFY2(stored(h, field) == after[i], qPrintable(where + QString::number(stored(h, field))));
            QVERIFY(settle()); // a press past the end must not move it later either
            QVERIFY2(stored(h, field) == after[i], qPrintable(where + QString::number(stored(h, field))));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Option sliders dragged by the thumb: each stop the finger reaches
    // stores its value, past the ends the ends the state gives.
    void optionSlidersFollowADrag_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QList<double>>("stops"); // shares of the track
        QTest::addColumn<QList<int>>("after");
        using M = QVariantMap;
        QTest::newRow("yae C2 level") << "yae" << "sesshousakuralv" << M{{"yaec2On", true}, {"sesshousakuralv", 2}}
                                      << QList<double>{0.5, 1.4, -0.3} << QList<int>{3, 4, 2};
        QTest::newRow("raiden resolve") << "raiden" << "resolvestack" << M{{"resolvestack", 0}}
                                        << QList<double>{0.5, 1.2, 0.25, -0.1} << QList<int>{30, 60, 15, 0};
    }
    void optionSlidersFollowADrag()
    {
        QFETCH(QString, character);
        QFETCH(QString, field);
        QFETCH(QVariantMap, fields);
        QFETCH(QList<double>, stops);
        QFETCH(QList<int>, after);
        QmlHarness h;
        QQuickItem *slider = optionSliderAt(h, character, character + QStringLiteral("/slider:") + field, fields);
        QVERIFY(slider);
        QTest::mousePress(h.window(), Qt::LeftButton, {}, sliderThumbPoint(slider));
        for (int i = 0; i < stops.size(); ++i) {
            QTest::mouseMove(h.window(), sliderTrackPoint(slider, stops[i]));
            const QString where = QStringLiteral("at %1 of the track: ").arg(stops[i]);
            QTRY_VERIFY2(stored(h, field) == after[i], qPrintable(where + QString::number(stored(h, field))));
        }
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, sliderTrackPoint(slider, stops.last()));
        QVERIFY(settle()); // what the release set off has run
        QCOMPARE(stored(h, field), after.last());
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
        NEED(chip, h, chipId);
        NEED(stack, h, stackId);
        QQuickItem *line = wrapOf(chip);
        QVERIFY(line);
        QCOMPARE(wrapOf(stack), line);
        QTRY_VERIFY(boxIn(stack, line).left() >= boxIn(chip, line).right() + 10);
        QVERIFY(qAbs(boxIn(stack, line).center().y() - boxIn(chip, line).center().y()) < 1);

        NEED(glacial, h, glacialId);
        QQuickItem *glacialLine = wrapOf(glacial);
        QVERIFY(glacialLine && glacialLine != line);
        QTRY_VERIFY(qAbs(boxIn(glacial, glacialLine).center().x() - glacialLine->width() / 2) < 1);

        h.page->selectcharacter(QStringLiteral("hutao"));
        NEED(lowHp, h, QStringLiteral("hutao/flagchip:lowhpOn"));
        NEED(paramita, h, QStringLiteral("hutao/flagchip:paramitapapilioOn"));
        QQuickItem *pair = wrapOf(lowHp);
        QVERIFY(pair);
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
        QVERIFY(need<QObject>(h, QStringLiteral("optionsTile:usualBuffs")));
        QVERIFY(tileOpen(h, QStringLiteral("character")));
        QVERIFY(!tileOpen(h, QStringLiteral("usualBuffs")));
        QVERIFY(!h.find(QStringLiteral("optionsTile:diy")));

        NEED(optionsTileUsualBuffsHeader, h, QStringLiteral("optionsTile:usualBuffs:header"));
        tap(h, optionsTileUsualBuffsHeader);
        QTRY_VERIFY(tileOpen(h, QStringLiteral("usualBuffs")));
        NEED(optionsTileCharacterHeader, h, QStringLiteral("optionsTile:character:header"));
        tap(h, optionsTileCharacterHeader);
        QTRY_VERIFY(!tileOpen(h, QStringLiteral("character")));
        // A closed tile shows none of its controls (it does not even make them).
        auto *chip = h.find<QQuickItem>(QStringLiteral("ganyu/flagchip:ganyuc1On"));
        QVERIFY(!chip || !chip->isVisible());

        h.page->selectcharacter(QStringLiteral("diy"));
        QVERIFY(need<QObject>(h, QStringLiteral("optionsTile:diy")));
        // Laid out below the other tiles before it is tapped.
        NEED(optionsTileDiy, h, QStringLiteral("optionsTile:diy"));
        QTRY_VERIFY(optionsTileDiy->y() > 0);
        QVERIFY(!tileOpen(h, QStringLiteral("diy")));
        NEED(optionsTileDiyHeader, h, QStringLiteral("optionsTile:diy:header"));
        tap(h, optionsTileDiyHeader);
        QTRY_VERIFY(tileOpen(h, QStringLiteral("diy")));

        h.page->selectcharacter(QStringLiteral("ganyu"));
        QTRY_VERIFY(!h.find(QStringLiteral("optionsTile:diy")));
        h.page->selectcharacter(QStringLiteral("diy"));
        QVERIFY(need<QObject>(h, QStringLiteral("optionsTile:diy")));
        QVERIFY(tileOpen(h, QStringLiteral("diy")));
        QVERIFY(tileOpen(h, QStringLiteral("usualBuffs")));
        QVERIFY(!tileOpen(h, QStringLiteral("character")));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(OptionsPanelUiTest)
#include "optionspanel_test.moc"
