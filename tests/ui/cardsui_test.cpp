#include "appshell.h"
#include "assetimageprovider.h"
#include "core/i18n/localization.h"
#include "core/theme/themetable.h"
#include "equipment/pictures/pictures.h"
#include "eventwaits.h"
#include "main_screen/handlers/fieldaccess.h"
#include "main_screen/panels/cards.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "storefields.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <cmath>

namespace {

// The scene point of a discrete slider's stop, where a click puts the thumb.
QPoint stopPoint(QQuickItem *slider, int step, int divisions)
{
    auto *handle = slider->property("handle").value<QQuickItem *>();
    const double hw = handle ? handle->width() : 0;
    const double left = slider->property("leftPadding").toDouble();
    const double extent = slider->property("availableWidth").toDouble() - hw;
    const QPointF local(left + hw / 2 + extent * step / divisions, slider->height() / 2);
    return slider->mapToScene(local).toPoint();
}

// How much the item is scaled on screen (a long summary card's lines shrink).
double sceneScale(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, 100, 0)).width() / 100;
}

// The item's own rectangle in the scene (a text's boundingRect is its ink's).
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The scene rectangle of a left-aligned, vertically centred text's laid-out lines.
QRectF textInk(QQuickItem *text)
{
    const double w = text->property("contentWidth").toDouble();
    const double h = text->property("contentHeight").toDouble();
    return text->mapRectToScene(QRectF(0, (text->height() - h) / 2, w, h));
}

QString itemText(QmlHarness &h, const MainStatItem &item)
{
    return h.page->tr(item.key) + (item.percent ? QStringLiteral("%") : QString());
}

// A slider's stored value, or -1 when the field is missing.
int storedValue(QmlHarness &h, const QString &field)
{
    return readIntField(h.page->state(), field).value_or(-1);
}

// Whether a slider's label ends with the figure (": 21", or ": 21%" for the
// DEF reduction).
bool labelShows(const QString &text, int value)
{
    const QString figure = QStringLiteral(": ") + QString::number(value);
    return text.endsWith(figure) || text.endsWith(figure + u'%');
}

// The page with one slider's field set, the slider shown and in reach;
// nullptr when the slider is missing.
QQuickItem *cardSliderAt(QmlHarness &h, const QString &field, int start)
{
    if (!h.load() || !showPage(h))
        return nullptr;
    const int rebuilds = h.page->rebuildCount();
    h.page->setState([&](MyHomePageState &s) { storeFields(s, {{field, start}}); });
    if (!QTest::qWaitFor([&] { return h.page->rebuildCount() > rebuilds; }) || !waitForFrame(h))
        return nullptr;
    auto *slider = need(h, QStringLiteral("slider:") + field);
    if (slider)
        scrollPageTo(h, slider);
    return slider;
}

} // namespace

// The cards' tests come in several classes, each its own CTest test: beside a
// busy machine a row's page load waits a turn behind every busy process at
// each of its many hand-overs between threads, and all of them in one class
// ran past its bound.

// The cards' controls at work: sliders, drop-downs and dialogs.
class CardsUiTest : public QObject {
    Q_OBJECT
private slots:
    void movingTheLevelSliderSetsLevelAndLabel()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        NEED(slider, h, QStringLiteral("slider:level"));
        QTRY_COMPARE(textOf(h, QStringLiteral("slider:level:label")), QStringLiteral("Lv: 80"));
        QCOMPARE(slider->property("value").toDouble(), 8.0);
        const double atkBefore = h.page->state().allatk;

        QTest::mouseClick(h.window(), Qt::LeftButton, {}, stopPoint(slider, 1, 9));
        QTRY_COMPARE(h.page->state().level, 10); // the second stop stores 10, not 11
        QTRY_COMPARE(textOf(h, QStringLiteral("slider:level:label")), QStringLiteral("Lv: 10"));
        QCOMPARE(slider->property("value").toDouble(), 1.0);
        QVERIFY(h.page->state().allatk < atkBefore); // the results follow
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A build record's value no control offers: shown as stored, never written back.
    void valuesOffTheControlsAreShownAndKept()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        h.page->setState([](MyHomePageState &s) {
            s.level = 85;
            s.artifact3mainstatcat = 9;
            s.weaponref = 7;
        });
        QTRY_COMPARE(textOf(h, QStringLiteral("slider:level:label")), QStringLiteral("Lv: 85"));
        QTRY_COMPARE(textOf(h, QStringLiteral("slider:weaponref:label")), QStringLiteral("Refinement: 7"));
        NEED_AS(QObject, level, h, QStringLiteral("slider:level"));
        QVERIFY(qAbs(level->property("value").toDouble() - 84.0 / 89.0 * 9.0) < 1e-9);
        NEED_AS(QObject, sliderWeaponref, h, QStringLiteral("slider:weaponref"));
        QCOMPARE(sliderWeaponref->property("value").toDouble(), 4.0);
        NEED_AS(QObject, dropdownArtifact3mainstatcat, h, QStringLiteral("dropdown:artifact3mainstatcat"));
        QCOMPARE(dropdownArtifact3mainstatcat->property("currentIndex").toInt(), -1);

        QVERIFY(settle());
        QCOMPARE(h.page->state().level, 85);
        QCOMPARE(h.page->state().weaponref, 7);
        QCOMPARE(h.page->state().artifact3mainstatcat, 9);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void choosingAMainStatStoresItsCode()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(QObject, goblet, h, QStringLiteral("dropdown:artifact4mainstatcat"));
        QCOMPARE(goblet->property("currentIndex").toInt(), 7); // Cryo, code 8
        QCOMPARE(goblet->property("count").toInt(), 12);
        QMetaObject::invokeMethod(goblet, "activated", Q_ARG(int, 11));
        QCOMPARE(h.page->state().artifact4mainstatcat, 12);
        QTRY_COMPARE(goblet->property("currentIndex").toInt(), 11);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void cardsOpenTheirDialogs()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY(need<QObject>(h, QStringLiteral("summary4")));

        // The dialogs are made when first wanted, then kept.
        QVERIFY(!h.find(QStringLiteral("subStatEditorDialog")));
        QVERIFY(!h.find(QStringLiteral("weaponPickerDialog")));
        NEED_AS(QObject, summary4, h, QStringLiteral("summary4"));
        QMetaObject::invokeMethod(summary4, "tapped");
        NEED_AS(QObject, editor, h, QStringLiteral("subStatEditorDialog"));
        QTRY_VERIFY(editor->property("visible").toBool());
        QCOMPARE(editor->property("piece").toInt(), 4);
        QMetaObject::invokeMethod(editor, "close");
        QTRY_VERIFY(!editor->property("visible").toBool());
        NEED_AS(QObject, summary2, h, QStringLiteral("summary2"));
        QMetaObject::invokeMethod(summary2, "tapped");
        QCOMPARE(h.find(QStringLiteral("subStatEditorDialog")), editor);
        QTRY_VERIFY(editor->property("visible").toBool());
        QCOMPARE(editor->property("piece").toInt(), 2);
        QMetaObject::invokeMethod(editor, "close");
        QTRY_VERIFY(!editor->property("visible").toBool());

        NEED_AS(QObject, setCardB, h, QStringLiteral("setCardB"));
        QMetaObject::invokeMethod(setCardB, "tapped");
        NEED_AS(QObject, sets, h, QStringLiteral("artifactSetPickerDialog"));
        QTRY_VERIFY(sets->property("visible").toBool());
        QCOMPARE(sets->property("slot").toString(), QStringLiteral("B"));
        QMetaObject::invokeMethod(sets, "close");
        QTRY_VERIFY(!sets->property("visible").toBool());

        NEED_AS(QObject, weaponPicture, h, QStringLiteral("weaponPicture"));
        QMetaObject::invokeMethod(weaponPicture, "tapped");
        NEED_AS(QObject, weaponPickerDialog, h, QStringLiteral("weaponPickerDialog"));
        QTRY_VERIFY(weaponPickerDialog->property("visible").toBool());
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

// The card and enemy sliders dragged by their thumbs, a class of their own:
// each row loads a page.
class CardSliderDragUiTest : public QObject {
    Q_OBJECT
private slots:
    // Each card and enemy slider dragged by its thumb along the track: every stop the
    // finger reaches stores that stop's value at once, and past either end of
    // the track the end's value. Fractions are of the track, from its left end.
    void draggingTheCardSliders_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<double>>("stops");
        QTest::addColumn<QList<int>>("stored");
        QTest::newRow("level") << "level" << 80 << QList<double>{3 / 9., 0, -0.4, 5 / 9., 1.4}
                               << QList<int>{30, 1, 1, 50, 90};
        QTest::newRow("skill") << "eskilllv" << 3 << QList<double>{12 / 14., 1.3, 6 / 14., -0.2}
                               << QList<int>{13, 15, 7, 1};
        QTest::newRow("constellation") << "cons" << 0 << QList<double>{4 / 6., 1.5, 2 / 6.}
                                       << QList<int>{4, 6, 2};
        QTest::newRow("weapon level") << "weaponlv" << 1 << QList<double>{7 / 18., 1, 1.2, 16 / 18.}
                                      << QList<int>{35, 90, 90, 80};
        QTest::newRow("refinement") << "weaponref" << 1 << QList<double>{0.5, 1.2, 0.25, -0.5}
                                    << QList<int>{3, 5, 2, 1};
        QTest::newRow("circlet level") << "clv" << 20 << QList<double>{0.4, 0.2, -0.3, 1.3}
                                       << QList<int>{8, 4, 1, 20};
        QTest::newRow("damage bar scale") << "damagebarscale" << 10 << QList<double>{3 / 9., -0.2, 7 / 9.}
                                          << QList<int>{4, 1, 8};
        // Continuous, from a figure of two digits to one and three.
        QTest::newRow("enemy level") << "enemylv" << 80 << QList<double>{-0.3, 1.3, -0.1}
                                     << QList<int>{1, 100, 1};
        QTest::newRow("DEF reduction") << "enemydefinput" << 30 << QList<double>{1.2, -0.2}
                                       << QList<int>{100, 0};
    }
    void draggingTheCardSliders()
    {
        QFETCH(QString, field);
        QFETCH(int, start);
        QFETCH(QList<double>, stops);
        QFETCH(QList<int>, stored);
        QmlHarness h;
        QQuickItem *slider = cardSliderAt(h, field, start);
        QVERIFY(slider);
        const QString label = QStringLiteral("slider:") + field + QStringLiteral(":label");
        // The bar scales' labels name the slider only.
        const bool figured = !field.endsWith(QLatin1String("barscale"));
        // The track holds still under the finger while the label's figure changes.
        const double trackLeft = slider->mapToScene(QPointF(0, 0)).x();
        QTest::mousePress(h.window(), Qt::LeftButton, {}, sliderThumbPoint(slider));
        for (int i = 0; i < stops.size(); ++i) {
            const QString where = QStringLiteral("at %1 of the track").arg(stops[i]);
            QTest::mouseMove(h.window(), sliderTrackPoint(slider, stops[i]));
            QTRY_VERIFY2(storedValue(h, field) == stored[i],
                         qPrintable(where + QStringLiteral(": %1").arg(storedValue(h, field))));
            QTRY_VERIFY2(!figured || labelShows(textOf(h, label), stored[i]),
                         qPrintable(where + u' ' + textOf(h, label)));
            QVERIFY2(slider->mapToScene(QPointF(0, 0)).x() == trackLeft, qPrintable(where));
        }
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, sliderTrackPoint(slider, stops.last()));
        QVERIFY(settle());
        QCOMPARE(storedValue(h, field), stored.last());
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

namespace {

// Each card and enemy slider moved by its arrow keys, as a player steps it: one
// stop per press, the right arrow up and the left one down, a press past
// the end keeping the end; the stored value and the label beside the
// slider after every press. Starts stand apart from the other sliders'
// values, so a label showing its neighbour's field fails. The table comes in
// three classes of eight rows, so that none of them nears its bound beside a
// busy machine (each row loads a page of its own).
enum class KeyedSliders { LevelAndTalents, Gear, Others };

void addArrowKeyRows(KeyedSliders which)
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("after"); // stored after each press
    switch (which) {
    case KeyedSliders::LevelAndTalents:
        QTest::newRow("level up to 90") << "level" << 70 << true << QList<int>{80, 90, 90};
        QTest::newRow("level down to 1") << "level" << 20 << false << QList<int>{10, 1, 1};
        QTest::newRow("normal attack up to 15") << "normalatklv" << 13 << true << QList<int>{14, 15, 15};
        QTest::newRow("normal attack down") << "normalatklv" << 13 << false << QList<int>{12, 11};
        QTest::newRow("skill down to 1") << "eskilllv" << 2 << false << QList<int>{1, 1};
        QTest::newRow("skill up") << "eskilllv" << 3 << true << QList<int>{4, 5};
        QTest::newRow("burst up") << "eburstlv" << 11 << true << QList<int>{12, 13};
        QTest::newRow("burst down") << "eburstlv" << 11 << false << QList<int>{10, 9};
        break;
    case KeyedSliders::Gear:
        QTest::newRow("weapon level up to 90") << "weaponlv" << 80 << true << QList<int>{85, 90, 90};
        QTest::newRow("weapon level down to 1") << "weaponlv" << 10 << false << QList<int>{5, 1, 1};
        QTest::newRow("refinement up to 5") << "weaponref" << 3 << true << QList<int>{4, 5, 5};
        QTest::newRow("refinement down to 1") << "weaponref" << 2 << false << QList<int>{1, 1};
        QTest::newRow("goblet stars up") << "gstar" << 4 << true << QList<int>{5, 5};
        QTest::newRow("goblet stars down") << "gstar" << 5 << false << QList<int>{4, 4};
        QTest::newRow("flower level up to 20") << "flv" << 12 << true << QList<int>{16, 20, 20};
        QTest::newRow("circlet level down to 1") << "clv" << 8 << false << QList<int>{4, 1, 1};
        break;
    case KeyedSliders::Others:
        QTest::newRow("constellation up to 6") << "cons" << 5 << true << QList<int>{6, 6};
        QTest::newRow("constellation down to 0") << "cons" << 1 << false << QList<int>{0, 0};
        QTest::newRow("stat bar scale up to 10") << "statbarscale" << 8 << true << QList<int>{9, 10, 10};
        QTest::newRow("damage bar scale down to 1") << "damagebarscale" << 2 << false << QList<int>{1, 1};
        // The enemy sliders are continuous: still one whole step per press.
        QTest::newRow("enemy level up") << "enemylv" << 80 << true << QList<int>{81, 82};
        QTest::newRow("enemy level down to 1") << "enemylv" << 2 << false << QList<int>{1, 1};
        QTest::newRow("DEF reduction up to 100") << "enemydefinput" << 99 << true << QList<int>{100, 100};
        QTest::newRow("DEF reduction down") << "enemydefinput" << 21 << false << QList<int>{20, 19};
        break;
    }
}

void arrowKeysStepTheSlider()
{
    QFETCH(QString, field);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(QList<int>, after);
    QmlHarness h;
    QQuickItem *slider = cardSliderAt(h, field, start);
    QVERIFY(slider);
    // A click on the thumb, either side of its centre as a finger lands,
    // takes the focus and leaves the value.
    for (int off : {-3, 3}) {
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, sliderThumbPoint(slider) + QPoint(off, 0));
        QTRY_VERIFY(slider->hasActiveFocus());
        QVERIFY(settle());
        QCOMPARE(storedValue(h, field), start);
    }
    const QString label = QStringLiteral("slider:") + field + QStringLiteral(":label");
    // The bar scales' labels name the slider only.
    const bool figured = !field.endsWith(QLatin1String("barscale"));
    for (int i = 0; i < after.size(); ++i) {
        QTest::keyClick(h.window(), up ? Qt::Key_Right : Qt::Key_Left);
        const QString where = QStringLiteral("press %1").arg(i + 1);
        QTRY_COMPARE_WITH_TIMEOUT(storedValue(h, field), after[i], LUMIVANE_TRY_MS);
        QVERIFY(settle()); // a press past the end must not move it later either
        QVERIFY2(storedValue(h, field) == after[i], qPrintable(where));
        QTRY_VERIFY2(!figured || labelShows(textOf(h, label), after[i]),
                     qPrintable(where + u' ' + textOf(h, label)));
    }
    QVERIFY_NO_QML_WARNINGS(h);
}

} // namespace

// The level and talent sliders stepped by their arrow keys.
class CardSliderKeysUiTest : public QObject {
    Q_OBJECT
private slots:
    void arrowKeysStepTheCardSliders_data() { addArrowKeyRows(KeyedSliders::LevelAndTalents); }
    void arrowKeysStepTheCardSliders() { arrowKeysStepTheSlider(); }
};

// The weapon and artifact cards' sliders stepped by their arrow keys.
class CardGearSliderKeysUiTest : public QObject {
    Q_OBJECT
private slots:
    void arrowKeysStepTheCardSliders_data() { addArrowKeyRows(KeyedSliders::Gear); }
    void arrowKeysStepTheCardSliders() { arrowKeysStepTheSlider(); }
};

// The constellation, bar scale and enemy sliders stepped by their arrow keys.
class CardOtherSliderKeysUiTest : public QObject {
    Q_OBJECT
private slots:
    void arrowKeysStepTheCardSliders_data() { addArrowKeyRows(KeyedSliders::Others); }
    void arrowKeysStepTheCardSliders() { arrowKeysStepTheSlider(); }
};

namespace {

// The artifact box is laid out at the size that fits its cell, not
// scaled: each piece's star and level labels keep their whole text, figure
// included, clear of the slider beside them, at every width the app runs
// at and in every language.
// Its rows come in a class per language and phone or wide widths, a page
// load per width.
void addPieceLabelRows(const char *locale, bool wide)
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    const QList<int> widths = wide ? QList<int>{1056, 1232, 1440, 1856, 1920} : QList<int>{320, 360, 400, 412, 528};
    for (int width : widths)
        QTest::addRow("%s %d", locale, width) << QString::fromLatin1(locale) << width;
}

void pieceSliderLabelsKeepTheirFigure()
{
    QFETCH(QString, locale);
    QFETCH(int, width);
    QmlHarness h;
    QVERIFY(h.load());
    QVERIFY(resizePage(h, width, 900));
    h.shell->setLocale(locale);
    const QList<std::pair<QString, int>> values = {{"fstar", 5}, {"pstar", 4}, {"sstar", 5}, {"gstar", 4},
                                                   {"cstar", 5}, {"flv", 20}, {"plv", 16}, {"slv", 12},
                                                   {"glv", 8},   {"clv", 1}};
    h.page->setState([&](MyHomePageState &s) {
        for (const auto &[field, value] : values)
            storeFields(s, {{field, value}});
    });
    NEED(frame, h, QStringLiteral("artifactBox:frame"));
    for (const auto &[field, value] : values) {
        const QString id = QStringLiteral("slider:") + field;
        NEED(label, h, id + QStringLiteral(":label"));
        NEED(slider, h, id);
        QTRY_VERIFY2(labelShows(label->property("text").toString(), value), qPrintable(id));
        const QString what = QStringLiteral("%1 \"%2\" at %3 px: %4 px of text in %5")
                                 .arg(id, label->property("text").toString())
                                 .arg(width)
                                 .arg(label->property("implicitWidth").toDouble())
                                 .arg(label->width());
        QVERIFY2(!label->property("truncated").toBool(), qPrintable(what));
        QCOMPARE(sceneScale(label), 1.0);
        const QRectF ink = textInk(label);
        QVERIFY2(ink.right() <= sceneRect(slider).left() + 0.01, qPrintable(what));
        QVERIFY2(sceneRect(frame).contains(sceneRect(slider)), qPrintable(what));
    }
    QVERIFY_NO_QML_WARNINGS(h);
}

// On a phone the artifact box is laid out smaller, but a main stat drop-down
// shows every item at its own text size on screen (15 or 10 px), wrapping
// a long one onto a second line inside the drawn box, never cut or elided,
// clear of an arrow that stays a readable size; its open list likewise.
// Its rows come in a class per width.
void mainStatTextsKeepTheirSizeOnAPhone()
{
    QFETCH(QString, locale);
    QFETCH(int, width);
    QmlHarness h;
    QVERIFY(h.load());
    QVERIFY(resizePage(h, width, 915));
    h.shell->setLocale(locale);
    const char *fields[] = {"artifact3mainstatcat", "artifact4mainstatcat", "artifact5mainstatcat"};
    for (int piece = 3; piece <= 5; ++piece) {
        const QString id = QStringLiteral("dropdown:") + QLatin1String(fields[piece - 3]);
        NEED(box, h, id);
        auto *background = box->property("background").value<QQuickItem *>();
        QVERIFY(background);
        const QRectF drawn = sceneRect(background);
        QVERIFY(drawn.width() < 110 * 0.8); // the box is made smaller
        const QList<MainStatItem> items = mainStatItems(piece);
        int smallest = items.front().pointSize;
        for (const MainStatItem &item : items)
            smallest = std::min(smallest, item.pointSize);
        for (const MainStatItem &item : items) {
            const QString text = itemText(h, item);
            h.page->setState([&](MyHomePageState &s) {
                (piece == 3 ? s.artifact3mainstatcat : piece == 4 ? s.artifact4mainstatcat
                                                                  : s.artifact5mainstatcat) = item.code;
            });
            QTRY_COMPARE(textOf(h, id + QStringLiteral(":shown")), text);
            NEED(shown, h, id + QStringLiteral(":shown"));
            NEED(arrow, h, id + QStringLiteral(":arrow"));
            const QString what = QStringLiteral("%1 at %2 px").arg(text).arg(width);
            const double onScreen = shown->property("font").value<QFont>().pixelSize() * sceneScale(shown);
            // Only an item that fits neither one line nor two may be made
            // smaller, and never below the smallest item's size.
            QVERIFY2(onScreen >= std::min(item.pointSize, smallest) - 0.01,
                     qPrintable(what + QStringLiteral(": %1 px").arg(onScreen)));
            QVERIFY2(!shown->property("truncated").toBool(), qPrintable(what));
            QVERIFY2(shown->property("lineCount").toInt() <= 2, qPrintable(what));
            const QRectF ink = textInk(shown);
            QVERIFY2(drawn.contains(ink), qPrintable(what));
            // The chevron's glyph fills the middle half of its square.
            const QRectF arrowBox = sceneRect(arrow);
            QVERIFY2(ink.right() <= arrowBox.left() + arrowBox.width() / 4, qPrintable(what));
            QVERIFY2(arrowBox.width() >= 16 - 0.01 && drawn.contains(arrowBox.adjusted(arrowBox.width() / 4, 0,
                                                                              -arrowBox.width() / 4, 0)),
                     qPrintable(what));
        }

        // The open list: every item at its own size, whole, inside its row.
        auto *popup = box->property("popup").value<QObject *>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        for (int i = 0; i < items.size(); ++i) {
            const QString what = QStringLiteral("list item %1 at %2 px").arg(itemText(h, items[i])).arg(width);
            NEED(option, h, id + QStringLiteral(":item") + QString::number(i));
            auto *label = option->property("contentItem").value<QQuickItem *>();
            QVERIFY(label);
            QCOMPARE(label->property("text").toString(), itemText(h, items[i]));
            const double onScreen = label->property("font").value<QFont>().pixelSize() * sceneScale(label);
            QVERIFY2(onScreen >= items[i].pointSize - 0.5, qPrintable(what));
            QVERIFY2(!label->property("truncated").toBool(), qPrintable(what));
            QVERIFY2(sceneRect(option).contains(textInk(label)), qPrintable(what));
        }
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
    QVERIFY_NO_QML_WARNINGS(h);
}

} // namespace

// What the cards draw keeps clear of their boxes at every width and in every
// language.
class CardsAtEveryWidthUiTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever the backdrop letters (a character's initials) stands clear of
    // the name plate and the slider box, at every width and in every
    // language; the plate names the character in full, inside the card.
    void backdropLettersNothingUnderTheBoxes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("phone") << 412 << 915;
        QTest::newRow("middle") << 1000 << 800;
        QTest::newRow("wide") << 1920 << 1080;
    }
    void backdropLettersNothingUnderTheBoxes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, width, height));
        NEED(card, h, QStringLiteral("characterCard"));
        NEED(splash, h, QStringLiteral("characterSplash"));
        NEED(plate, h, QStringLiteral("characterNamePlate"));
        NEED(sliders, h, QStringLiteral("characterSliderBox"));
        const QString prefix = QStringLiteral("image://assets/");
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("ja")}) {
            h.page->drawerTap(QStringLiteral("lang:") + lang);
            for (const QString &character : {QStringLiteral("ayaka"), QStringLiteral("tartaglia"), QStringLiteral("diy")}) {
                h.page->selectcharacter(character);
                const QString name = h.localization->tr(character);
                QTRY_COMPARE(textOf(h, QStringLiteral("characterName")), name);
                const QString where = lang + u' ' + character;
                QTRY_VERIFY2(splash->property("source").toString().contains(u'?' + h.shell->locale()),
                             qPrintable(where));
                const QString source = splash->property("source").toString();
                QVERIFY2(source.startsWith(prefix), qPrintable(source));
                const std::optional<PictureDesign> design = pictureForRequest(parsePictureId(source.mid(prefix.size())), pictureFor);
                QVERIFY2(design && design->kind == PictureKind::CharacterSplash, qPrintable(source));
                // The picture is drawn at half the card's size (it is scaled up
                // smoothly), so its coordinates are the item's halved.
                QCOMPARE(splash->property("sourceSize").toSizeF(),
                         QSizeF(std::ceil(splash->width() / 2), std::ceil(splash->height() / 2)));
                const QRectF letters = initialsBox(*design, splash->size());
                if (!letters.isEmpty()) {
                    const QRectF onScreen = splash->mapRectToScene(letters);
                    QVERIFY2(!onScreen.intersects(plate->mapRectToScene(plate->boundingRect())), qPrintable(where));
                    QVERIFY2(!onScreen.intersects(sliders->mapRectToScene(sliders->boundingRect())), qPrintable(where));
                }
                const QRectF cardRect = card->mapRectToScene(card->boundingRect());
                QVERIFY2(cardRect.contains(plate->mapRectToScene(plate->boundingRect())), qPrintable(where));
            }
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

// The artifact box's star and level labels at every width, a class per
// language and phone or wide widths: each row loads a page, and thirty in one
// class would near its bound beside a busy machine.
class CardPieceLabelsInEnglishOnAPhoneUiTest : public QObject {
    Q_OBJECT
private slots:
    void pieceSliderLabelsKeepTheirFigure_data() { addPieceLabelRows("en", false); }
    void pieceSliderLabelsKeepTheirFigure() { ::pieceSliderLabelsKeepTheirFigure(); }
};

class CardPieceLabelsInEnglishWideUiTest : public QObject {
    Q_OBJECT
private slots:
    void pieceSliderLabelsKeepTheirFigure_data() { addPieceLabelRows("en", true); }
    void pieceSliderLabelsKeepTheirFigure() { ::pieceSliderLabelsKeepTheirFigure(); }
};

class CardPieceLabelsInChineseOnAPhoneUiTest : public QObject {
    Q_OBJECT
private slots:
    void pieceSliderLabelsKeepTheirFigure_data() { addPieceLabelRows("zh_CN", false); }
    void pieceSliderLabelsKeepTheirFigure() { ::pieceSliderLabelsKeepTheirFigure(); }
};

class CardPieceLabelsInChineseWideUiTest : public QObject {
    Q_OBJECT
private slots:
    void pieceSliderLabelsKeepTheirFigure_data() { addPieceLabelRows("zh_CN", true); }
    void pieceSliderLabelsKeepTheirFigure() { ::pieceSliderLabelsKeepTheirFigure(); }
};

class CardPieceLabelsInJapaneseOnAPhoneUiTest : public QObject {
    Q_OBJECT
private slots:
    void pieceSliderLabelsKeepTheirFigure_data() { addPieceLabelRows("ja", false); }
    void pieceSliderLabelsKeepTheirFigure() { ::pieceSliderLabelsKeepTheirFigure(); }
};

class CardPieceLabelsInJapaneseWideUiTest : public QObject {
    Q_OBJECT
private slots:
    void pieceSliderLabelsKeepTheirFigure_data() { addPieceLabelRows("ja", true); }
    void pieceSliderLabelsKeepTheirFigure() { ::pieceSliderLabelsKeepTheirFigure(); }
};

// The cards' texts on a phone, where their boxes are laid out smaller.
class CardsOnAPhoneUiTest : public QObject {
    Q_OBJECT
private slots:
    // On a phone the artifact box is laid out smaller, yet every line of a summary
    // card stays one line (a sub stat's label never wraps away from its
    // value), whole inside the card and at 8 px or more on screen, in each
    // language. The prompt of a card without sub stats is a sentence: it keeps
    // 11 px on screen and wraps where it must, inside the card.
    void summaryLinesStayOneLineEach_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("subStats");
        for (int width : {360, 412})
            for (const char *locale : {"en", "zh_CN", "ja"})
                QTest::addRow("%d %s", width, locale) << width << QString::fromLatin1(locale) << true;
        QTest::newRow("360 en prompt") << 360 << QStringLiteral("en") << false;
        QTest::newRow("360 ja prompt") << 360 << QStringLiteral("ja") << false;
    }
    void summaryLinesStayOneLineEach()
    {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QFETCH(bool, subStats);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, 800));
        h.shell->setLocale(locale);
        // The longest labels, with values as long as the editor gives.
        if (subStats)
            h.page->setState([](MyHomePageState &s) {
                s.stat1CDpercentOn = s.stat1EMOn = s.stat1ERpercentOn = s.stat1CRpercentOn = true;
                s.stat1CDpercent = 46.6, s.stat1EM = 187, s.stat1ERpercent = 51.8, s.stat1CRpercent = 10.5;
            });
        NEED(card, h, QStringLiteral("summary1"));
        const int count = subStats ? 4 : 1;
        QTRY_COMPARE(card->property("lines").toList().size(), count);
        // In the language asked for (the page follows a switch on its next turn).
        const QString first = subStats ? h.page->tr(QStringLiteral("Critical Rate")) + QStringLiteral("%:10.5")
                                       : h.page->tr(QStringLiteral("Please click to set stats"));
        QTRY_COMPARE(card->property("lines").toStringList().value(0), first);
        QTRY_VERIFY(sceneRect(card).width() < 170 * 0.9); // the box is made smaller
        const QRectF inside = sceneRect(card);
        for (int i = 0; i < count; ++i) {
            NEED(line, h, QStringLiteral("summary1:line%1").arg(i));
            QTRY_COMPARE(line->property("text").toString(), card->property("lines").toStringList().at(i));
            const QString what = line->property("text").toString();
            if (subStats)
                QCOMPARE(line->property("lineCount").toInt(), 1);
            QVERIFY2(line->property("contentWidth").toDouble() <= line->width(), qPrintable(what));
            QVERIFY2(inside.contains(sceneRect(line)), qPrintable(what));
            const double onScreen = line->property("font").value<QFont>().pixelSize() * sceneScale(line);
            QVERIFY2(onScreen >= (subStats ? 8 : 11) - 1e-6,
                     qPrintable(QStringLiteral("%1 at %2 px").arg(what).arg(onScreen)));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

// The set cards' pictures on a phone.
class CardSetsOnAPhoneUiTest : public QObject {
    Q_OBJECT
private slots:
    // The set cards are the only place the page names the sets: on a phone
    // their pictures are drawn at their size on screen, and that drawing
    // still carries the name (on two lines where one would be too small).
    void setCardsNameTheirSetOnAPhone_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("set");
        QTest::newRow("360 zh blizzard") << 360 << "zh_CN" << "blizzard";
        QTest::newRow("360 en viridescent") << 360 << "en" << "viridescent";
        QTest::newRow("412 ja shimenawa") << 412 << "ja" << "reminiscenceofshime";
        QTest::newRow("360 ja husk") << 360 << "ja" << "husk";
    }
    void setCardsNameTheirSetOnAPhone()
    {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QFETCH(QString, set);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, 800));
        h.shell->setLocale(locale);
        h.page->setState([&](MyHomePageState &s) { s.artifactAselect = set; });
        NEED(card, h, QStringLiteral("setCardA:picture"));
        QQuickItem *image = nullptr;
        for (QQuickItem *child : card->childItems())
            if (child->inherits("QQuickImage"))
                image = child;
        QVERIFY(image);
        QTRY_VERIFY(image->property("source").toString().contains(QStringLiteral("?") + locale));
        NEED_AS(QObject, setCardA, h, QStringLiteral("setCardA"));
        const QString key = setCardA->property("image").toString();
        QVERIFY(!key.isEmpty());
        const double shown = image->width() * sceneScale(image);
        QVERIFY(shown < 150 - 8); // the box is made smaller
        const QSize asked = image->property("sourceSize").toSize();
        QVERIFY2(std::abs(asked.width() - shown) <= 1, qPrintable(QStringLiteral("%1 for %2").arg(asked.width()).arg(shown)));
        AssetImageProvider provider(pictureFor);
        QVERIFY(provider.render(key + u'?' + locale, asked) != provider.render(key + u'?' + locale + QStringLiteral("&plain"), asked));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};


// The main stat drop-downs on a phone, a class per width: each row walks
// every item of three drop-downs and their open lists.
class CardMainStatsOnAPhoneUiTest : public QObject {
    Q_OBJECT
private slots:
    void mainStatTextsKeepTheirSizeOnAPhone_data() { addLocaleWidthRows({412}); }
    void mainStatTextsKeepTheirSizeOnAPhone() { ::mainStatTextsKeepTheirSizeOnAPhone(); }
};

class CardMainStatsOnASmallPhoneUiTest : public QObject {
    Q_OBJECT
private slots:
    void mainStatTextsKeepTheirSizeOnAPhone_data() { addLocaleWidthRows({360}); }
    void mainStatTextsKeepTheirSizeOnAPhone() { ::mainStatTextsKeepTheirSizeOnAPhone(); }
};

LUMIVANE_TEST(CardsUiTest)
LUMIVANE_TEST(CardSliderDragUiTest)
LUMIVANE_TEST(CardSliderKeysUiTest)
LUMIVANE_TEST(CardGearSliderKeysUiTest)
LUMIVANE_TEST(CardOtherSliderKeysUiTest)
LUMIVANE_TEST(CardsAtEveryWidthUiTest)
LUMIVANE_TEST(CardPieceLabelsInEnglishOnAPhoneUiTest)
LUMIVANE_TEST(CardPieceLabelsInEnglishWideUiTest)
LUMIVANE_TEST(CardPieceLabelsInChineseOnAPhoneUiTest)
LUMIVANE_TEST(CardPieceLabelsInChineseWideUiTest)
LUMIVANE_TEST(CardPieceLabelsInJapaneseOnAPhoneUiTest)
LUMIVANE_TEST(CardPieceLabelsInJapaneseWideUiTest)
LUMIVANE_TEST(CardsOnAPhoneUiTest)
LUMIVANE_TEST(CardSetsOnAPhoneUiTest)
LUMIVANE_TEST(CardMainStatsOnAPhoneUiTest)
LUMIVANE_TEST(CardMainStatsOnASmallPhoneUiTest)
#include "cardsui_test.moc"
