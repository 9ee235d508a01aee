#include "appshell.h"
#include "eventwaits.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <vector>

class UsualBuffsUiTest : public QObject {
    Q_OBJECT
private slots:
    // Typing Bennet's base ATK with his burst on: every keystroke rebuilds the
    // page, the ATK total follows, and the field keeps focus and cursor; a
    // fourth digit is refused where it was typed.
    void typingATeamMatesValue()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        NEED(header, h, QStringLiteral("optionsTile:usualBuffs:header"));
        tap(h, header);
        const QString chipId = QStringLiteral("usualBuffs/flagchip:bennetqOn");
        NEED(chip, h, chipId);
        QTRY_VERIFY(chip->isVisible());
        tap(h, chip);
        QTRY_VERIFY(h.page->state().bennetqOn);

        const QString fieldId = QStringLiteral("usualBuffs/numberfield:bennetbasicatk");
        NEED(field, h, fieldId);
        QCOMPARE(field->property("text").toString(), QStringLiteral("500"));
        QTRY_VERIFY(textOf(h, QStringLiteral("sumline:atk")) != QStringLiteral("<missing sumline:atk>"));
        const QString atkBefore = textOf(h, QStringLiteral("sumline:atk"));
        const double allatkBefore = h.page->state().allatk;

        tap(h, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_End);
        QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTest::keyClick(h.window(), Qt::Key_Backspace);
        QTest::keyClick(h.window(), '9');
        QCOMPARE(field->property("text").toString(), QStringLiteral("59"));
        QTRY_COMPARE(h.page->state().bennetbasicatk, 59);
        QTRY_VERIFY(textOf(h, QStringLiteral("sumline:atk")) != atkBefore);
        QVERIFY(h.page->state().allatk < allatkBefore);
        QCOMPARE(h.find<QQuickItem>(fieldId), field); // the same delegate
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("59"));
        QCOMPARE(field->property("cursorPosition").toInt(), 2);

        // Typed in the middle: "5|9" -> "519"; then a fourth digit is dropped
        // and the cursor stays after the third.
        QTest::keyClick(h.window(), Qt::Key_Left);
        QTest::keyClick(h.window(), '1');
        QTRY_COMPARE(h.page->state().bennetbasicatk, 519);
        QCOMPARE(field->property("cursorPosition").toInt(), 2);
        QTest::keyClick(h.window(), '7');
        QCOMPARE(field->property("text").toString(), QStringLiteral("519"));
        QCOMPARE(field->property("cursorPosition").toInt(), 2);
        QVERIFY(settle()); // a rebuild the dropped digit had queued would have run
        QCOMPARE(h.page->state().bennetbasicatk, 519);
        QCOMPARE(h.page->state().bennetbasicatkcontroller, QStringLiteral("519"));
        QVERIFY(field->hasActiveFocus());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a phone a team-mate's chip never ends a line whose next line starts
    // with its level drop-down: the two stand on one line, the drop-down at
    // its full size, its label whole, inside the tile.
    void chipKeepsItsLevelBesideIt_data()
    {
        addLocaleWidthRows({360, 412});
    }
    void chipKeepsItsLevelBesideIt()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, 915));
        h.shell->setLocale(locale);
        QObject *panel = h.page->panel(QStringLiteral("optionsPanel"));
        QVERIFY(panel);
        QMetaObject::invokeMethod(panel, "setTileExpanded", Q_ARG(QString, QStringLiteral("usualBuffs")),
                                  Q_ARG(bool, true));
        NEED(tile, h, QStringLiteral("optionsTile:usualBuffs"));
        const auto rect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Each chip and the level its effect takes.
        const std::pair<const char *, const char *> pairs[] = {
            {"monaqOn", "monaqlv"}, {"raideneOn", "raidenelv"}, {"shenheqOn", "shenheqlv"}};
        for (const auto &[chipField, levelField] : pairs) {
            const QString chipId = QStringLiteral("usualBuffs/flagchip:") + QLatin1String(chipField);
            const QString levelId = QStringLiteral("usualBuffs/dropdown:") + QLatin1String(levelField);
            NEED(chip, h, chipId);
            NEED(level, h, levelId);
            QTRY_VERIFY2(level->isVisible(), qPrintable(levelId));
            NEED(row, h, QStringLiteral("dropDownRow:") + levelId);
            NEED(label, h, levelId + QStringLiteral(":label"));
            const QString what = QStringLiteral("%1 at %2 px").arg(levelId).arg(width);
            const auto oneLine = [&] {
                const QRectF c = rect(chip);
                const QRectF l = rect(row);
                return l.left() > c.right() && qAbs(c.center().y() - l.center().y()) < 1;
            };
            QTRY_VERIFY2(oneLine(), qPrintable(what));
            const QRectF t = rect(tile);
            QVERIFY2(rect(chip).left() >= t.left() && rect(row).right() <= t.right() + 0.5, qPrintable(what));
            QVERIFY2(qAbs(row->scale() - 1) < 1e-9 && qAbs(level->width() - 80) < 0.5, qPrintable(what));
            QVERIFY2(!label->property("truncated").toBool(), qPrintable(what));
            QVERIFY2(label->property("contentWidth").toDouble() <= label->width() + 0.5, qPrintable(what));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Team-mates side by side with their switches set differently (Bennet's
    // burst on and Kujo's skill off, Shenhe's skill on and her burst off):
    // each group draws all of its own controls on its own line, each level
    // drop-down its own level, each chip its own switch; and again once taps
    // have turned the switches round (the rows are rebuilt in place).
    void teamMatesSwitchedDifferently_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::newRow("en 360") << "en" << 360;
        QTest::newRow("ja 360") << "ja" << 360;
        QTest::newRow("en 1280") << "en" << 1280;
    }
    void teamMatesSwitchedDifferently()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, 800));
        h.shell->setLocale(locale);
        // Every level its own value, so a drop-down showing another's is seen.
        h.page->setState([](MyHomePageState &s) {
            s.bennetqOn = true;
            s.bennetqlv = 3;
            s.kujoelv = 5;
            s.monaqlv = 7;
            s.raideneOn = true;
            s.raidenelv = 11;
            s.gorouelv = 4;
            s.yunjinqlv = 6;
            s.yunjinpartynum = 2;
            s.shenheepressOn = true;
            s.shenheelv = 9;
            s.shenheqlv = 12;
        });
        QObject *panel = h.page->panel(QStringLiteral("optionsPanel"));
        QVERIFY(panel);
        QMetaObject::invokeMethod(panel, "setTileExpanded", Q_ARG(QString, QStringLiteral("usualBuffs")),
                                  Q_ARG(bool, true));
        struct Group {
            const char *first; // the chip that opens its line
            std::vector<std::pair<const char *, bool MyHomePageState::*>> chips;
            std::vector<std::pair<const char *, int MyHomePageState::*>> levels;
        };
        using S = MyHomePageState;
        const std::vector<Group> groups{
            {"bennetqOn", {{"bennetqOn", &S::bennetqOn}, {"bennetc1On", &S::bennetc1On}}, {{"bennetqlv", &S::bennetqlv}}},
            {"kujoeOn", {{"kujoeOn", &S::kujoeOn}}, {{"kujoelv", &S::kujoelv}}},
            {"monaqOn", {{"monaqOn", &S::monaqOn}}, {{"monaqlv", &S::monaqlv}}},
            {"raideneOn", {{"raideneOn", &S::raideneOn}}, {{"raidenelv", &S::raidenelv}}},
            {"goroue1On",
             {{"goroue1On", &S::goroue1On}, {"goroue3On", &S::goroue3On}, {"goroutalentOn", &S::goroutalentOn}},
             {{"gorouelv", &S::gorouelv}}},
            {"yunjinqOn", {{"yunjinqOn", &S::yunjinqOn}, {"yunjinc2On", &S::yunjinc2On}},
             {{"yunjinqlv", &S::yunjinqlv}, {"yunjinpartynum", &S::yunjinpartynum}}},
            {"shenheepressOn",
             {{"shenheepressOn", &S::shenheepressOn}, {"shenheeholdOn", &S::shenheeholdOn}, {"shenheqOn", &S::shenheqOn}},
             {{"shenheelv", &S::shenheelv}, {"shenheqlv", &S::shenheqlv}}},
        };
        const auto within = [](QQuickItem *item, const QString &name) {
            for (; item; item = item->parentItem())
                if (item->objectName() == name)
                    return true;
            return false;
        };
        const auto drawn = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // What each group draws, against the state; empty when all is right.
        const auto wrongs = [&]() -> QStringList {
            QStringList wrong;
            const S &s = h.page->state();
            for (const Group &g : groups) {
                const QString line = QStringLiteral("controlLine:line:usualBuffs/flagchip:") + QLatin1String(g.first);
                auto *lineItem = h.find<QQuickItem>(line);
                if (!lineItem) {
                    wrong << line + QStringLiteral(" missing");
                    continue;
                }
                const QRectF inside = drawn(lineItem).adjusted(-0.5, -0.5, 0.5, 0.5);
                const auto placed = [&](QQuickItem *item, const QString &id) {
                    if (!item || !item->isVisible())
                        wrong << id + QStringLiteral(" not shown");
                    else if (!within(item, line) || !inside.contains(drawn(item)))
                        wrong << id + QStringLiteral(" outside ") + line;
                    return item && item->isVisible();
                };
                for (const auto &[field, flag] : g.chips) {
                    const QString id = QStringLiteral("usualBuffs/flagchip:") + QLatin1String(field);
                    auto *chip = h.find<QQuickItem>(id);
                    if (placed(chip, id) && chip->property("selected").toBool() != s.*flag)
                        wrong << id + QStringLiteral(" shows ") + chip->property("selected").toString();
                }
                for (const auto &[field, level] : g.levels) {
                    const QString id = QStringLiteral("usualBuffs/dropdown:") + QLatin1String(field);
                    auto *box = h.find<QQuickItem>(id);
                    if (placed(box, id) && box->property("displayText").toString() != QString::number(s.*level))
                        wrong << id + QStringLiteral(" shows ") + box->property("displayText").toString();
                }
            }
            return wrong;
        };
        QTRY_VERIFY2(wrongs().isEmpty(), qPrintable(wrongs().join(u"; ")));

        // Turned round as taps turn them: Bennet's burst off, Kujo's skill
        // on, Mona's burst on, Shenhe's skill off and her burst on.
        for (const auto &[field, on] : {std::pair{"bennetqOn", false}, {"kujoeOn", true}, {"monaqOn", true},
                                        {"shenheepressOn", false}, {"shenheqOn", true}})
            h.page->applyControl(QStringLiteral("usualBuffs/flagchip:") + QLatin1String(field), on);
        const S &s = h.page->state();
        QTRY_VERIFY(!s.bennetqOn && s.kujoeOn && s.monaqOn && !s.shenheepressOn && s.shenheqOn);
        QTRY_VERIFY2(wrongs().isEmpty(), qPrintable(wrongs().join(u"; ")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The weapon chips' numbers follow their own refinement drop-downs: each
    // drawn chip beside a refinement other than its neighbour's.
    void refinementRelabelsItsChip()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(showPage(h));
        // A closed tile lays out nothing: open it first.
        NEED(optionsTileUsualBuffsHeader, h, QStringLiteral("optionsTile:usualBuffs:header"));
        tap(h, optionsTileUsualBuffsHeader);
        const QString elegy = QStringLiteral("usualBuffs/flagchip:elegyfortheendbuffOn:label");
        const QString freedom = QStringLiteral("usualBuffs/flagchip:freedomswornbuffOn:label");
        QVERIFY(need<QObject>(h, elegy));
        QVERIFY(need<QObject>(h, freedom));
        QVERIFY(textOf(h, elegy).contains(QStringLiteral("+100")));
        const auto choose = [&](const char *dropDown, int refinement) {
            QMetaObject::invokeMethod(h.page.get(), "applyControl",
                                      Q_ARG(QString, QStringLiteral("usualBuffs/dropdown:") + QLatin1String(dropDown)),
                                      Q_ARG(QVariant, refinement));
        };
        choose("elegyfortheendref", 5);
        choose("freedomswornref", 2);
        // Elegy R5: EM 25 x 5 + 75, ATK 5 x 5 + 15; Freedom-Sworn R2: 4 x 2 + 12, 5 x 2 + 15.
        QTRY_VERIFY2(textOf(h, elegy).contains(QStringLiteral("+200")) && textOf(h, elegy).contains(QStringLiteral("+40%")),
                     qPrintable(textOf(h, elegy)));
        QTRY_VERIFY2(textOf(h, freedom).contains(QStringLiteral("+20%")) && textOf(h, freedom).contains(QStringLiteral("+25%")),
                     qPrintable(textOf(h, freedom)));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(UsualBuffsUiTest)
#include "usualbuffsui_test.moc"
