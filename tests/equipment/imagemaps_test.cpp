/*
 * Checks the lookups that turn a weapon id or an artifact set key into the path of its picture.
 * The data-driven slots compare a few chosen keys with exact paths, the next slot feeds in keys
 * that must find nothing, and the last walks the picture tables against the weapon and set data.
 * No state is kept between slots, so their order does not matter.
 */
#include "core/data/weapons.h"
#include "equipment/pickers/imagemaps.h"
#include "equipment/sets/artifactsets.h"
#include "testregistry.h"

#include <QSet>
#include <QtTest>

class ImageMapsTest : public QObject {
    Q_OBJECT

private slots:
    void weaponPictures_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("image");
        QTest::newRow("plain name") << "amos" << "images/weapon/Weapon_Amos.png";
        QTest::newRow("character bis") << "hunter" << "images/weapon/tighnaribis.png";
        // The id lacks the "Spear" of the file name, so the path has to come from a table and
        // cannot be built from the id.
        QTest::newRow("file differs from label") << "dragonspine" << "images/weapon/Weapon_Dragonspine_Spear.png";
        QTest::newRow("custom weapon") << "sword" << "images/weapon/Icon_Sword.png";
        QTest::newRow("bow without stats") << "ebonybow" << "images/weapon/Weapon_Ebony_Bow.png";
    }
    void weaponPictures()
    {
        QFETCH(QString, id);
        QFETCH(QString, image);
        QCOMPARE(weaponImage(id), std::optional<QString>(image));
    }

    void setPictures_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("image");
        QTest::newRow("first") << "blizzard" << "images/Item_Snowswept_Memory.png";
        QTest::newRow("apostrophe kept") << "maiden" << "images/Item_Maiden's_Distant_Love.png";
        QTest::newRow("key spelled apart") << "glideddream" << "images/Item_Gilded_Dreams.png";
    }
    void setPictures()
    {
        QFETCH(QString, key);
        QFETCH(QString, image);
        QCOMPARE(artifactSetImage(key), std::optional<QString>(image));
    }

    void unknownKeysHaveNoPicture()
    {
        // The stored key is spelled "glideddream"; the lookup is exact and does not forgive the
        // usual spelling.
        QCOMPARE(weaponImage(u"gildeddream"), std::nullopt);
        QCOMPARE(weaponImage(u""), std::nullopt);
        QCOMPARE(artifactSetImage(u"gildeddream"), std::nullopt);
        // A weapon id must not leak into the set lookup, even though "amos" has a weapon picture.
        QCOMPARE(artifactSetImage(u"amos"), std::nullopt);
    }

    // Every set and every weapon with stats has a picture, and no key is listed twice.
    void everyKnownKeyHasOnePicture()
    {
        QSet<QString> keys;
        for (const ImageMapEntry &e : ArtifactSetImageMap)
            keys.insert(e.key.toString());
        // The QSet swallows repeats, so a key listed twice leaves its size below the expected
        // count.
        QCOMPARE(keys.size(), kArtifactSetImageCount);
        for (const ArtifactSet &set : ArtifactSets)
            QVERIFY2(keys.contains(set.key.toString()), qPrintable(set.key.toString()));

        QSet<QString> weapons;
        for (const ImageMapEntry &e : WeaponImageMap)
            weapons.insert(e.key.toString());
        QCOMPARE(weapons.size(), kWeaponImageCount);
        // The check goes from weapons to pictures because the reverse does not hold: "sword" has a
        // picture but no stats.
        for (const WeaponData &w : weaponDataTable())
            QVERIFY2(weapons.contains(w.id.toString()), qPrintable(w.id.toString()));
    }
};

LUMIVANE_TEST(ImageMapsTest)
#include "imagemaps_test.moc"
