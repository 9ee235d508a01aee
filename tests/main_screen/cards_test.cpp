/*
 * Exercises the character, weapon and artifact cards through their control descriptors and view
 * builders, without any QML. A test finds a control by id, applies a value to a fresh
 * MyHomePageState, reads the stored field back by name, then resolves the same control again to
 * see what the card would show. The view functions are called on the same state, so stored values
 * and displayed text are checked together. Translation is replaced by a bracketing function, which
 * makes untranslated text visible in every compared string.
 */
#include "core/state/state.h"
#include "main_screen/handlers/fieldaccess.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/panels/cards.h"
#include "testregistry.h"

#include <QTest>

namespace {

// Brackets show that a text went through translation.
const Translate kTr = [](const QString &key) { return u'[' + key + u']'; };

// Searches every card's controls and returns a copy, because the collected list dies with the
// call. An unknown id gives an empty optional rather than a failure, so a test can also use this
// to prove that a control does not exist.
std::optional<ControlDescriptor> cardControl(const QString &id)
{
    std::vector<ControlDescriptor> all = characterCardControls();
    for (const ControlDescriptor &c : weaponCardControls())
        all.push_back(c);
    // Pieces are numbered from 1, and the number is part of their field names, as in
    // artifact3mainstatcat.
    for (int piece = 1; piece <= 5; ++piece)
        for (const ControlDescriptor &c : pieceControls(piece))
            all.push_back(c);
    for (const ControlDescriptor &c : all)
        if (c.id == id)
            return c;
    return std::nullopt;
}

// Both ends are included: range(0, 6) gives seven values. A first above last gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int v = first; v <= last; ++v)
        out.append(v);
    return out;
}

} // namespace

class CardsTest : public QObject {
    Q_OBJECT

private slots:
    // Each stop QML reports stores a key of the level tables, the label shows
    // it, and after the rebuild the thumb stands on that same stop.
    void sliderStops_data()
    {
        // The stored column lists the expected value of each stop in track order, so its index is
        // the slider position.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("stored");
        // The gaps are uneven: the first stop is 1 and the second is 10, so a position cannot be
        // turned into a level by a fixed step.
        QTest::newRow("level") << "level" << "Lv" << QList<int>{1, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        QTest::newRow("normal attack") << "normalatklv" << "Normal Attack Lv" << range(1, 15);
        QTest::newRow("skill") << "eskilllv" << "Elemental Skill Lv" << range(1, 15);
        QTest::newRow("burst") << "eburstlv" << "Elemental Burst Lv" << range(1, 15);
        // Constellations start at 0, so here position and stored value are the same number.
        QTest::newRow("constellation") << "cons" << "Constellation" << range(0, 6);
        QTest::newRow("weapon level") << "weaponlv" << "Lv"
                                      << QList<int>{1, 5, 10, 15, 20, 25, 30, 35, 40, 45,
                                                    50, 55, 60, 65, 70, 75, 80, 85, 90};
        QTest::newRow("refinement") << "weaponref" << "Refinement" << range(1, 5);
        // The two lists are paired by index: the star field and the level field at i belong to the
        // same piece.
        const QStringList stars{"fstar", "pstar", "sstar", "gstar", "cstar"};
        const QStringList levels{"flv", "plv", "slv", "glv", "clv"};
        for (int i = 0; i < 5; ++i) {
            // The name is passed as an argument to "%s" because addRow takes a printf format. Two
            // stops mean a track with a single division.
            QTest::addRow("%s", qPrintable(stars[i])) << stars[i] << "Star" << QList<int>{4, 5};
            QTest::addRow("%s", qPrintable(levels[i])) << levels[i] << "Lv" << QList<int>{1, 4, 8, 12, 16, 20};
        }
    }
    void sliderStops()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QList<int>, stored);
        const std::optional<ControlDescriptor> control = cardControl(QStringLiteral("slider:") + field);
        // A failed QVERIFY leaves the test function, so the dereferences below happen only when
        // the control was found.
        QVERIFY(control);
        // A track with n stops has n - 1 divisions: the ten character levels need 9.
        QCOMPARE(control->range.divisions, stored.size() - 1);

        // One state serves all the steps, so each step replaces the value left by the one before
        // it.
        MyHomePageState state;
        for (int step = 0; step < stored.size(); ++step) {
            // The slider hands over the stop's position, not the value. For "level", position 3
            // must store 30.
            const DispatchResult result = applyControl(state, *control, step);
            QVERIFY(result.ok());
            QVERIFY(result.rebuild);
            QCOMPARE(readIntField(state, field), std::optional<int>(stored[step]));
            const ResolvedControl shown = resolveControl(*control, state, kTr);
            QCOMPARE(shown.sliderPosition, double(step));
            // Only the key goes through translation, the number is appended after it: "[Lv]: 30".
            QCOMPARE(shown.label, u'[' + key + u']' + QStringLiteral(": ") + QString::number(stored[step]));
            QCOMPARE(shown.valueText, QString::number(stored[step]));
        }
    }

    // A build record may bring values no stop gives: shown as stored, the
    // thumb clamped to the track, and nothing written back.
    void valuesOffTheTrack_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("position");
        // A value between stops is placed by its share of the whole value range, not between its
        // two neighbours: (85 - 1) / (90 - 1) x 9 is about 8.494, where halfway between the stops
        // 80 and 90 would be 8.5.
        QTest::newRow("between stops") << "level" << 85 << 84.0 / 89.0 * 9.0;
        QTest::newRow("above") << "level" << 95 << 9.0;
        QTest::newRow("below") << "flv" << 0 << 0.0;
        // Refinement has five stops, so the last position is 4, and 7 is held there.
        QTest::newRow("refinement above") << "weaponref" << 7 << 4.0;
    }
    void valuesOffTheTrack()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(double, position);
        MyHomePageState state;
        // The write functions return a message that is empty on success. The value goes in
        // directly, past the slider, as a loaded record would bring it.
        QVERIFY(writeIntField(state, field, value).isEmpty());
        const ResolvedControl shown = resolveControl(*cardControl(QStringLiteral("slider:") + field), state, kTr);
        // An absolute tolerance is used because one row expects exactly 0, where a relative
        // comparison has no scale to work with.
        QVERIFY(qAbs(shown.sliderPosition - position) < 1e-9);
        // The label must carry the raw value: a level of 95 reads 95 although the thumb stands at
        // the stop for 90.
        QVERIFY(shown.label.endsWith(QStringLiteral(": ") + QString::number(value)));
        QCOMPARE(readIntField(state, field), std::optional<int>(value));
    }

    void mainStatItems_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<QStringList>("texts");
        // These four lead the list of each piece that has a choice, so codes 1 to 4 mean the same
        // stat on all three. From 5 on the meaning depends on the piece: 5 is Energy Recharge on
        // the sands but Physical Damage on the goblet. The percent sign stands outside the
        // brackets because it is added after translation.
        const QStringList common{"[HP]%", "[ATK]%", "[DEF]%", "[Elemental Mastery]"};
        QTest::newRow("sands") << 3 << common + QStringList{"[Energy Recharge]%"};
        QTest::newRow("goblet") << 4
                                << common + QStringList{"[Physical Damage]%", "[Pyro Damage]%", "[Hydro Damage]%",
                                                        "[Cryo Damage]%", "[Electro Damage]%", "[Anemo Damage]%",
                                                        "[Geo Damage]%", "[Dendro Damage]%"};
        QTest::newRow("circlet") << 5
                                 << common + QStringList{"[Critical Rate]%", "[Critical Damage]%", "[Healing Bonus]%"};
    }
    void mainStatItems()
    {
        QFETCH(int, piece);
        QFETCH(QStringList, texts);
        const QString field = QStringLiteral("artifact%1mainstatcat").arg(piece);
        const std::optional<ControlDescriptor> control = cardControl(QStringLiteral("dropdown:") + field);
        QVERIFY(control);
        MyHomePageState state;
        const ResolvedControl shown = resolveControl(*control, state, kTr);
        QStringList got;
        for (int i = 0; i < shown.items.size(); ++i) {
            // Codes start at 1 while list positions start at 0.
            QCOMPARE(shown.items[i].value, i + 1); // the category code
            got << shown.items[i].text;
        }
        QCOMPARE(got, texts);

        // Short items in the larger text.
        const PieceView view = pieceView(state, piece, kTr);
        // The sizes run parallel to the dropdown's items, one for each.
        QCOMPARE(view.mainStatPointSizes.size(), texts.size());
        QCOMPARE(view.mainStatPointSizes.mid(0, 3), (QList<int>{15, 15, 15}));
        // The first three items have size 15 and all the others 10, so the sands give two tens and
        // the goblet nine.
        QVERIFY(view.mainStatPointSizes.mid(3).count(10) == texts.size() - 3);

        // Choosing the last item stores its code; a code no item has selects none.
        QVERIFY(applyControl(state, *control, shown.items.last().value).ok());
        // With codes counted from 1, the last item's code equals the number of items, 12 for the
        // goblet.
        QCOMPARE(readIntField(state, field), std::optional<int>(int(texts.size())));
        QCOMPARE(resolveControl(*control, state, kTr).currentIndex, int(texts.size()) - 1);
        // The goblet has the longest list with 12 items, so 13 matches no item on any of the three
        // pieces.
        QVERIFY(writeIntField(state, field, 13).isEmpty());
        QCOMPARE(resolveControl(*control, state, kTr).currentIndex, -1);
        // Resolving the control must leave the unmatched code in the state instead of replacing it
        // with a listed one.
        QCOMPARE(readIntField(state, field), std::optional<int>(13));
    }

    void flowerAndPlumeShowFixedMainStats()
    {
        MyHomePageState state;
        // The first piece has no main stat to choose, so no dropdown may exist for it.
        QVERIFY(!cardControl(QStringLiteral("dropdown:artifact1mainstatcat")));
        QCOMPARE(pieceView(state, 1, kTr).fixedMainStat, QStringLiteral("[HP]"));
        QCOMPARE(pieceView(state, 2, kTr).fixedMainStat, QStringLiteral("[ATK]"));
        // A piece with a dropdown leaves the fixed text empty.
        QCOMPARE(pieceView(state, 3, kTr).fixedMainStat, QString());
        QCOMPARE(pieceView(state, 5, kTr).name, QStringLiteral("[Circlet:]"));
    }

    // Lines follow a fixed order whatever the order the switches were set in.
    void summaryLines_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<QStringList>("on"); // "name=value" for stat<N><name>
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("none") << 1 << QStringList{} << QStringList{"[Please click to set stats]"};
        // The switches are listed flat ATK first, yet the crit rate line must come first.
        QTest::newRow("flat ATK after crit rate") << 2 << QStringList{"atk=16", "CRpercent=3.9"}
                                                  << QStringList{"[Critical Rate]%:3.9", "[ATK]:16"};
        // Percent stats are printed with a decimal even when whole, 10 as 10.0, while Elemental
        // Mastery is a plain integer.
        QTest::newRow("whole percent keeps .0, EM plain") << 3 << QStringList{"EM=23", "atkpercent=10"}
                                                          << QStringList{"[ATK]%:10.0", "[Elemental Mastery]:23"};
        QTest::newRow("all ten") << 5
                                 << QStringList{"def=19", "hp=209", "atk=14", "ERpercent=5.2", "EM=16",
                                                "CDpercent=7.8", "CRpercent=2.7", "defpercent=5.8",
                                                "hppercent=4.1", "atkpercent=5.3"}
                                 << QStringList{"[ATK]%:5.3", "[HP]%:4.1", "[DEF]%:5.8", "[Critical Rate]%:2.7",
                                                "[Critical Damage]%:7.8", "[Elemental Mastery]:16",
                                                "[Energy Recharge]%:5.2", "[ATK]:14", "[HP]:209", "[DEF]:19"};
    }
    void summaryLines()
    {
        QFETCH(int, piece);
        QFETCH(QStringList, on);
        QFETCH(QStringList, lines);
        MyHomePageState state;
        const QString prefix = QStringLiteral("stat") + QString::number(piece);
        for (const QString &entry : on) {
            // "atk=16" for piece 2 becomes the field stat2atk with the value 16, and its switch is
            // stat2atkOn.
            const QString field = prefix + entry.section(u'=', 0, 0);
            const QString value = entry.section(u'=', 1);
            QVERIFY(writeBoolField(state, field + QStringLiteral("On"), true).isEmpty());
            // Reading the field as an int doubles as a type test: an empty result means it is not
            // an int field, so the value is written as a double.
            if (readIntField(state, field))
                QVERIFY(writeIntField(state, field, value.toInt()).isEmpty());
            else
                QVERIFY(writeDoubleField(state, field, value.toDouble()).isEmpty());
        }
        QCOMPARE(subStatSummary(state, piece, kTr), lines);
        // The prompt flag must agree with the lines: it is set exactly when no switch is on.
        QCOMPARE(pieceView(state, piece, kTr).summaryIsPrompt, on.isEmpty());
        // Another piece's switches are not this piece's.
        QCOMPARE(subStatSummary(state, piece == 1 ? 2 : 1, kTr), QStringList{"[Please click to set stats]"});
        QVERIFY(pieceView(state, piece == 1 ? 2 : 1, kTr).summaryIsPrompt);
    }

    // A value switched off is not shown even when it is set.
    void switchedOffValueIsHidden()
    {
        // Only the value is set here. Its switch stays at the default, so the piece must still
        // show the prompt.
        MyHomePageState state;
        state.stat4CDpercent = 21.8;
        QCOMPARE(subStatSummary(state, 4, kTr), QStringList{"[Please click to set stats]"});
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<QString>("splash");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("weaponImage");
        // The expected paths are complete, so a changed file name in the lookup shows here.
        QTest::newRow("ganyu") << "ganyu" << "amos" << "images/2021010519290354247.png" << "images/2020060220525531988.png"
                               << "images/weapon/Weapon_Amos.png";
        QTest::newRow("custom character") << "diy" << "catalyst" << "images/diysplash.png" << "images/diy.png"
                                          << "images/weapon/Icon_Catalyst.png";
        // Unknown ids give empty image paths, while the name is still the translated id.
        QTest::newRow("unknown ids") << "nobody" << "nosuchblade" << "" << "" << "";
    }
    void pictures()
    {
        QFETCH(QString, character);
        QFETCH(QString, weapon);
        QFETCH(QString, splash);
        QFETCH(QString, element);
        QFETCH(QString, weaponImage);
        MyHomePageState state;
        state.currentcharacter = character;
        state.weapon = weapon;
        // Only the second set is chosen here. The first stays at the state's default, which is
        // where the expected picture of set A comes from.
        state.artifactBselect = QStringLiteral("witch");
        const CharacterCardView card = characterCardView(state, kTr);
        QCOMPARE(card.name, u'[' + character + u']');
        QCOMPARE(card.splashImage, splash);
        QCOMPARE(card.elementIcon, element);
        const EquipmentCardsView equipment = equipmentCardsView(state, kTr);
        QCOMPARE(equipment.weaponImage, weaponImage);
        QCOMPARE(equipment.setAImage, QStringLiteral("images/Item_Snowswept_Memory.png"));
        QCOMPARE(equipment.setBImage, QStringLiteral("images/Item_Witch's_Flower_of_Blaze.png"));
        QCOMPARE(equipment.setLabel, QStringLiteral("[2 set]"));
    }

    void pieceIconTapChangesNothing()
    {
        MyHomePageState state;
        // The icon needs no value, so an empty one is passed. The tap is answered by a console
        // line alone, with no rebuild requested.
        const DispatchResult result = applyControl(state, pieceIconControl(3), {});
        QCOMPARE(result.consoleLine, QStringLiteral("Card tapped."));
        QVERIFY(!result.rebuild);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
LUMIVANE_TEST(CardsTest)
#include "cards_test.moc"
