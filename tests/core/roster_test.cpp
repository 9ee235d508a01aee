/*
 * Checks the character roster and the lookups built around it: theme number to character key and
 * back, key to roster entry, and element to icon and colour. Theme numbers and roster positions
 * are two different orders, and the tests pin both so that one is not used for the other. Unknown
 * input must give an empty optional or a null pointer, not a default character.
 */
#include "core/data/roster.h"
#include "testregistry.h"

#include <QTest>

class RosterTest : public QObject {
    Q_OBJECT
private slots:
    void themeToCharacter_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("character");
        QTest::newRow("first") << 0 << "ganyu";
        QTest::newRow("hutao by theme") << 4 << "hutao";
        QTest::newRow("eula by theme") << 5 << "eula";
        QTest::newRow("tighnari") << 16 << "tighnari";
        QTest::newRow("custom") << 17 << "diy";
    }
    void themeToCharacter()
    {
        QFETCH(int, theme);
        QFETCH(QString, character);
        // The same row is read in both directions, so the two lookups cannot drift apart: theme 4
        // must give hutao, and hutao must give 4.
        QCOMPARE(characterForTheme(theme), std::optional<QString>(character));
        QCOMPARE(themeForCharacter(character), std::optional<int>(theme));
    }

    void unknownThemeOrCharacter()
    {
        // The themes run from 0 to 17, so these are the first numbers outside on either side.
        QCOMPARE(characterForTheme(-1), std::nullopt);
        QCOMPARE(characterForTheme(18), std::nullopt);
        QCOMPARE(themeForCharacter(u"paimon"), std::nullopt);
        QCOMPARE(themeForCharacter(u""), std::nullopt);
        QVERIFY(rosterEntry(u"paimon") == nullptr);
        // Keys match by exact case: "ganyu" is an entry, "Ganyu" is not.
        QVERIFY(rosterEntry(u"Ganyu") == nullptr);
    }

    // Choosing a character sets its "color" as theme; the next build maps the
    // theme back, so every roster row must round-trip to itself.
    void everyRosterColorMapsBackToItsKey()
    {
        // If two rows shared a color, the lookup could return only one of their keys and the other
        // row would fail here.
        for (const RosterEntry &entry : CharacterRoster)
            QCOMPARE(characterForTheme(entry.color), std::optional<QString>(entry.key.toString()));
    }

    void rosterOrderDiffersFromThemeOrder()
    {
        // Position 4 holds eula with theme 5, and position 5 holds hutao with theme 4. Indexing
        // the roster by theme number would therefore swap these two characters.
        QCOMPARE(CharacterRoster[4].key, u"eula");
        QCOMPARE(CharacterRoster[4].color, 5);
        QCOMPARE(CharacterRoster[5].key, u"hutao");
        QCOMPARE(CharacterRoster[5].color, 4);
        QCOMPARE(CharacterRoster.back().key, u"diy");
    }

    void entries()
    {
        const RosterEntry *yae = rosterEntry(u"yae");
        QVERIFY(yae);
        QCOMPARE(yae->iconimage, u"images/yaemiko.png");
        QCOMPARE(yae->splashimage, u"images/yaemiko_splash.png");
        QCOMPARE(yae->element, u"electro");
        QCOMPARE(yae->wtype, u"catalyst");
        QCOMPARE(yae->color, 9);
        QCOMPARE(yae->en, u"Yae Miko");
        QCOMPARE(yae->energy, 90);
        QCOMPARE(yae->tcolor, Swatch::Purple);

        // The custom character is a full entry with placeholder values, so a lookup by its key
        // must not come back null.
        const RosterEntry *diy = rosterEntry(u"diy");
        QVERIFY(diy);
        QCOMPARE(diy->element, u"diy");
        QCOMPARE(diy->wtype, u"diy");
        QCOMPARE(diy->energy, 0);
        QCOMPARE(diy->tcolor, Swatch::Grey);
        QCOMPARE(rosterEntry(u"tighnari")->tcolor, Swatch::LightGreen);
    }

    void elementMaps_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("swatch"); // -1: no entry
        QTest::newRow("cryo") << "cryo" << "images/2020060220525531988.png" << int(Swatch::LightBlue);
        QTest::newRow("hydro") << "hydro" << "images/2020032418103378010.png" << int(Swatch::Blue);
        QTest::newRow("geo") << "geo" << "images/2020030519415152701.png" << int(Swatch::Yellow);
        QTest::newRow("dendro") << "dendro" << "images/Element_Dendro.png" << int(Swatch::LightGreen);
        // A null QString stands for "no icon" in this table. Icon and colour are independent:
        // physical has only a colour, diy only an icon.
        QTest::newRow("physical has no icon") << "physical" << QString() << int(Swatch::Grey);
        QTest::newRow("diy has no colour") << "diy" << "images/diy.png" << -1;
        QTest::newRow("unknown") << "quantum" << QString() << -1;
    }
    void elementMaps()
    {
        QFETCH(QString, element);
        QFETCH(QString, icon);
        QFETCH(int, swatch);
        // The row's null string becomes an empty optional, so a lookup that returned an empty path
        // instead of nothing would fail.
        QCOMPARE(elementIcon(element), icon.isNull() ? std::nullopt : std::optional<QString>(icon));
        QCOMPARE(elementColor(element),
                 swatch < 0 ? std::nullopt : std::optional<Swatch>(Swatch(swatch)));
    }
};

LUMIVANE_TEST(RosterTest)
#include "roster_test.moc"
