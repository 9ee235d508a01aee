/*
 * Checks the pictures the app draws for itself, from the key tables down to single pixels. A key
 * goes through pictureFor to a PictureDesign, which drawPicture paints; AssetImageProvider wraps
 * both and reads the locale and options after the question mark. Most checks draw the same picture
 * twice with one thing changed, such as the language or the lettering, and compare the images, so
 * no reference images are needed. The rest check designs and initials as plain data. Tests that go
 * over the roster or the colour table take in new entries by themselves.
 */
#include "assetimageprovider.h"
#include "core/data/roster.h"
#include "core/palette.h"
#include "equipment/pickers/imagemaps.h"
#include "equipment/pickers/pickertables.h"
#include "equipment/pictures/pictures.h"
#include "equipment/pieces/artifactpieces.h"
#include "testregistry.h"

#include <QImage>
#include <QSet>
#include <QTest>

namespace {
// A drawing, not an empty or one-colour image: opaque pixels in several colours.
int distinctOpaqueColours(const QImage &image)
{
    // Looks at every second pixel of every second row, about a quarter of the image, which is
    // enough to tell a drawing from a flat tile. Pixels with an alpha of 200 or less don't count,
    // so an empty or see-through image gives 0.
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); y += 2)
        for (int x = 0; x < argb.width(); x += 2)
            if (qAlpha(argb.pixel(x, y)) > 200)
                colours.insert(argb.pixel(x, y));
    return int(colours.size());
}

// The colour most pixels that the lettering changed take: the ink of its
// fully covered pixels (edges blend into the ground).
QRgb commonestChanged(const QImage &with, const QImage &without)
{
    // Both images must have the same size, since each place in the first is looked up in the
    // second.
    QHash<QRgb, int> counts;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ++counts[with.pixel(x, y)];
    // Starts at 0, which has a count of 0 unless that colour was really seen, so the first counted
    // colour replaces it. Two images without a difference therefore give 0, and the callers have
    // to notice that no ink was found.
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return best;
}

// The last character of that element, or none when no character has it yet.
const RosterEntry *characterOf(const QString &element)
{
    // The loop runs on after a hit, which is what makes the last match win. The result points into
    // CharacterRoster itself and not at a copy, because the loop variable is a reference.
    const RosterEntry *own = nullptr;
    for (const RosterEntry &entry : CharacterRoster)
        if (entry.element == element)
            own = &entry;
    return own;
}
} // namespace

// The slots ending in _data feed the rows to the test of the same name. The tests share no state:
// each one makes its own provider or designs.
class PicturesTest : public QObject {
    Q_OBJECT
private slots:
    // With both sides given, the picture has to come out at exactly that size, even where the
    // shape is not the picture's own, as in the tall row.
    void everyTableKeyIsOurDrawing_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("small") << QSize(48, 48) << QSize(48, 48);
        QTest::newRow("card at ratio 2") << QSize(300, 300) << QSize(300, 300);
        QTest::newRow("tall") << QSize(412, 800) << QSize(412, 800);
    }
    // Walks every key in three languages, so that a picture whose text fails in one of them shows
    // up. A key must be reported as drawn and must also show two colours or more, because the flag
    // alone would not reveal a blank picture.
    void everyTableKeyIsOurDrawing()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        AssetImageProvider provider(pictureFor);
        for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("ja")}) {
            for (const QString &key : pictureKeys()) {
                bool drawn = false;
                const QImage image = provider.render(key + u'?' + locale, requested, &drawn);
                QVERIFY2(drawn, qPrintable(key + QStringLiteral(" has no drawing")));
                QCOMPARE(image.size(), expected);
                QVERIFY2(distinctOpaqueColours(image) >= 2, qPrintable(key + QStringLiteral(" draws nothing")));
            }
        }
    }

    // A key without a design still gets an image of the asked size, and the flag tells the caller
    // that it is only a tile.
    void unknownKeyIsAPlainTile()
    {
        AssetImageProvider provider(pictureFor);
        // Set to true beforehand, so that false afterwards proves render wrote to it.
        bool drawn = true;
        const QImage image = provider.render(QStringLiteral("images/Weapon_Not_A_Weapon.png"), QSize(80, 80), &drawn);
        QVERIFY(!drawn);
        QCOMPARE(image.size(), QSize(80, 80));
        // A key with parent folder steps is treated like any other unknown key: a tile of the
        // asked size.
        QVERIFY(provider.render(QStringLiteral("images/../../etc/passwd"), QSize(20, 20), &drawn).size() == QSize(20, 20));
        QVERIFY(!drawn);
    }

    // A side of 0 means that it follows from the other one. A splash is 9:16, so a height of 960
    // gives 960 * 9 / 16 = 540; the logo is 5:1, so 50 gives 250.
    void oneSideAskedKeepsProportions()
    {
        AssetImageProvider provider(pictureFor);
        const QString splash = CharacterRoster[0].splashimage.toString();
        QCOMPARE(provider.render(splash, QSize(0, 960)).size(), QSize(540, 960));
        QCOMPARE(provider.render(kShowcaseLogoKey, QSize(0, 50)).size(), QSize(250, 50));
    }

    // A weapon's glyph is its picker type; only the custom weapons have no stars.
    void weaponsDrawTheirType()
    {
        for (const WeaponPickerSection &section : WeaponPickerTable) {
            for (const PickerEntry &entry : section.entries) {
                // Every id offered in the picker must have an image, and that image a design, or
                // the row would show a plain tile.
                const std::optional<QString> image = weaponImage(entry.id);
                QVERIFY(image);
                const std::optional<PictureDesign> design = pictureFor(*image);
                QVERIFY(design);
                QCOMPARE(design->kind, PictureKind::Weapon);
                QCOMPARE(design->glyph, QStringLiteral("weapon_") + section.type.toString());
                // Custom weapons are the entries whose id equals their section's type. Comparing
                // the two conditions with each other checks both directions: a custom weapon with
                // stars fails, and so does a listed one without.
                QCOMPARE(design->stars == 0, entry.id == section.type);
            }
        }
    }

    // Captions and initials are translated, and a caption only shows where the
    // picture has room for it.
    void textFollowsTheLocale_data()
    {
        // The rows come in pairs that differ in one thing. The same weapon at 200 and at 60 shows
        // that size decides about the caption, and the same key with &plain shows that the option
        // takes the text away at any size.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("differs");
        QTest::newRow("weapon with caption") << "images/weapon/Weapon_Amos.png" << 200 << "" << true;
        QTest::newRow("weapon too small for one") << "images/weapon/Weapon_Amos.png" << 60 << "" << false;
        QTest::newRow("set with caption") << "images/Item_Snowswept_Memory.png" << 200 << "" << true;
        QTest::newRow("plain weapon") << "images/weapon/Weapon_Amos.png" << 200 << "&plain" << false;
        QTest::newRow("character initials") << "images/ganyu.png" << 64 << "" << true;
        QTest::newRow("plain character") << "images/ganyu.png" << 64 << "&plain" << false;
        QTest::newRow("splash initials") << CharacterRoster[2].splashimage.toString() << 300 << "" << true;
        QTest::newRow("plain splash") << CharacterRoster[2].splashimage.toString() << 300 << "&plain" << false;
        QTest::newRow("element has no text") << "images/2020060220525531988.png" << 100 << "" << false;
    }
    // Only the locale differs between the two drawings, so any differing pixel comes from
    // translated text. Where differs is false the images must match pixel for pixel.
    void textFollowsTheLocale()
    {
        QFETCH(QString, key);
        QFETCH(int, side);
        QFETCH(QString, options);
        QFETCH(bool, differs);
        AssetImageProvider provider(pictureFor);
        const QImage en = provider.render(key + QStringLiteral("?en") + options, QSize(side, side));
        const QImage zh = provider.render(key + QStringLiteral("?zh_CN") + options, QSize(side, side));
        QCOMPARE(en != zh, differs);
    }

    // A caption shrunk below 9 px to fit is left out (the name stands beside
    // the picture wherever it is that small); short names keep theirs.
    void captionOnlyWhereReadable_data()
    {
        // The jade rows show that the length of the name counts as well as the side: at 132 the
        // English name is left out, at 400 it fits, and the shorter Chinese one fits at 132
        // already.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("caption");
        const QString amos = QStringLiteral("images/weapon/Weapon_Amos.png");
        const QString jade = QStringLiteral("images/weapon/Weapon_Primordial_Jade_Winged_Spear.png");
        const QString set = QStringLiteral("images/Item_Snowswept_Memory.png");
        QTest::newRow("short name, picker size") << amos << 132 << "en" << true;
        QTest::newRow("long name, picker size") << jade << 132 << "en" << false;
        QTest::newRow("long name, card size") << jade << 400 << "en" << true;
        QTest::newRow("long name in zh, picker size") << jade << 132 << "zh_CN" << true;
        QTest::newRow("set, card size") << set << 150 << "en" << true;
        QTest::newRow("under the room for any") << amos << 100 << "en" << false;
        const QString viridescent = QStringLiteral("images/Item_In_Remembrance_of_Viridescent_Fields.png");
        QTest::newRow("set drawn small: on two lines") << viridescent << 85 << "en" << true;
        QTest::newRow("set drawn small in ja") << viridescent << 85 << "ja" << true;
        QTest::newRow("set too small for any") << set << 50 << "en" << false;
    }
    // The &plain drawing is the same picture without its caption, so the two are equal exactly
    // when the caption was left out.
    void captionOnlyWhereReadable()
    {
        QFETCH(QString, key);
        QFETCH(int, side);
        QFETCH(QString, locale);
        QFETCH(bool, caption);
        AssetImageProvider provider(pictureFor);
        const QImage with = provider.render(key + u'?' + locale, QSize(side, side));
        const QImage without = provider.render(key + u'?' + locale + QStringLiteral("&plain"), QSize(side, side));
        QCOMPARE(with != without, caption);
    }

    // The initials read at 4.5:1 on every element's colour: every pixel of
    // their ink against the picture drawn without them at that place.
    void initialsReadOnEveryElementColour_data()
    {
        // One row for each colour in the table, so a new element is tested without a change here,
        // and one for the custom character.
        QTest::addColumn<QString>("element");
        for (const ElementColor &colour : ElementColorMap)
            QTest::newRow(qPrintable(colour.element.toString())) << colour.element.toString();
        QTest::newRow("custom character") << "diy";
    }
    // Draws each picture with and without its initials, takes the ink colour from the difference
    // and measures that ink against the ground it covers. The worst pixel decides, not the
    // average, since the ground is a gradient and one end of it may be much closer to the ink.
    void initialsReadOnEveryElementColour()
    {
        QFETCH(QString, element);
        const RosterEntry *own = characterOf(element);
        const RosterEntry &entry = own ? *own : CharacterRoster[0];
        for (const auto &[key, size] : {std::pair(entry.iconimage, QSize(96, 96)), std::pair(entry.splashimage, QSize(300, 533))}) {
            std::optional<PictureDesign> design = pictureFor(key);
            QVERIFY(design);
            // An element no character has yet gets a character in its colour.
            if (const std::optional<Swatch> swatch = elementColor(element); swatch && !own)
                design->swatch = *swatch;
            // Without a name key no initials are drawn. All else stays equal, so the difference
            // between the two images is the lettering alone.
            PictureDesign plain = *design;
            plain.nameKey.clear();
            for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
                const Translations tr = loadTranslations(QStringLiteral(":/Lumivane/assets/langs"), locale);
                const QImage with = drawPicture(*design, size, tr).convertToFormat(QImage::Format_ARGB32);
                const QImage without = drawPicture(plain, size, tr).convertToFormat(QImage::Format_ARGB32);
                const QRgb ink = commonestChanged(with, without);
                const QString inkName = QColor(ink).name();
                // 21:1, black on white, is the highest contrast there is, so the first inked pixel
                // can only lower it or leave it.
                double worst = 21;
                int inked = 0;
                for (int y = 0; y < with.height(); ++y) {
                    for (int x = 0; x < with.width(); ++x) {
                        // Blended edge pixels are passed over, as they are not the full ink
                        // colour. So are places that had this colour before the lettering: nothing
                        // was drawn there that could be told from the ground, and they would count
                        // as 1:1.
                        if (with.pixel(x, y) != ink || without.pixel(x, y) == ink)
                            continue;
                        ++inked;
                        worst = std::min(worst, contrastRatio(inkName, QColor(without.pixel(x, y)).name()));
                    }
                }
                const QString where = QStringLiteral("%1 %2x%3 %4: ink %5").arg(entry.key).arg(size.width()).arg(size.height()).arg(locale, inkName);
                // Without this check a picture with no ink would pass, because worst would still
                // be 21. An icon 96 wide needs more than 48 inked pixels, a splash 300 wide more
                // than 150.
                QVERIFY2(inked > size.width() / 2, qPrintable(where + QStringLiteral(" on too few pixels")));
                QVERIFY2(worst >= 4.5, qPrintable(where + QStringLiteral(" at %1:1").arg(worst, 0, 'f', 2)));
            }
        }
    }

    // A character picture runs light to dark, and the colour it holds under
    // the initials lies between its two ends: a pale swatch is drawn darker
    // there, a deep one lighter. Read at the light corner, the middle of the
    // initials' place and the dark end, glyph and initials left out.
    void pictureRunsLightToDarkThroughTheInitials_data() { initialsReadOnEveryElementColour_data(); }
    // Uses the same characters and swatches as the contrast test, but reads the ground itself at
    // three places.
    void pictureRunsLightToDarkThroughTheInitials()
    {
        QFETCH(QString, element);
        const RosterEntry *own = characterOf(element);
        const RosterEntry &entry = own ? *own : CharacterRoster[0];
        const Translations tr = loadTranslations(QStringLiteral(":/Lumivane/assets/langs"), QStringLiteral("en"));
        for (const auto &[key, size] : {std::pair(entry.iconimage, QSize(96, 96)), std::pair(entry.splashimage, QSize(300, 533))}) {
            std::optional<PictureDesign> design = pictureFor(key);
            QVERIFY(design);
            if (const std::optional<Swatch> swatch = elementColor(element); swatch && !own)
                design->swatch = *swatch;
            // Taken while the design still has its name; once the name key is cleared below, the
            // design has no initials to ask about.
            const QPoint middle = initialsArea(*design, size).center().toPoint();
            design->nameKey.clear();
            design->watermark.clear();
            const QImage bare = drawPicture(*design, size, tr).convertToFormat(QImage::Format_ARGB32);
            // The gradient runs to the bottom right of an icon, down to the
            // bottom edge of a splash.
            const bool splash = design->kind == PictureKind::CharacterSplash;
            // For a 96x96 icon this is 95,95, the last pixel. For a 300x533 splash it is 120,532:
            // on the bottom row, two fifths of the way across.
            const QPoint darkEnd = splash ? QPoint(size.width() * 2 / 5, size.height() - 1)
                                          : QPoint(size.width() - 1, size.height() - 1);
            // Contrast against black grows with a colour's luminance, so it serves as a single
            // number for lightness that can be put in order.
            const auto lightness = [&](QPoint at) { return contrastRatio(QColor(bare.pixel(at)).name(), kBlack); };
            const double light = lightness(QPoint(0, 0)), ground = lightness(middle), dark = lightness(darkEnd);
            const QString where = QStringLiteral("%1 %2x%3: %4, %5, %6")
                                      .arg(entry.key).arg(size.width()).arg(size.height())
                                      .arg(light, 0, 'f', 2).arg(ground, 0, 'f', 2).arg(dark, 0, 'f', 2);
            // Strictly falling: a flat picture, where all three are equal, fails as well.
            QVERIFY2(light > ground && ground > dark, qPrintable(where));
        }
    }

    // Latin names give the first letter of the first two words in capitals, and a third word is
    // dropped. Chinese names give their first two characters, kana names the first one together
    // with a small kana that belongs to it. A name of blanks gives nothing.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "Kamisato Ayaka" << "KA";
        QTest::newRow("three words") << "Sangonomiya Kokomi Extra" << "SK";
        QTest::newRow("one word") << "Ganyu" << "G";
        QTest::newRow("lower case") << "hu tao" << "HT";
        QTest::newRow("chinese") << "神里绫华" << "神里";
        QTest::newRow("short chinese") << "甘雨" << "甘雨";
        QTest::newRow("katakana") << "タルタリヤ" << "タ";
        QTest::newRow("katakana, small kana kept") << "ティナリ" << "ティ";
        QTest::newRow("katakana, no fragment word") << "カスタムキャラ" << "カ";
        QTest::newRow("empty") << "  " << "";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(initialsOf(name), initials);
    }

    // Names whose initials are alike get a second letter, the one at the first
    // place where all of them differ; a Chinese name shows its given name.
    void initialsAmongAlikeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("initials");
        // Xiao, Xingqiu and Xiangling share X. Their second letters are all i, their third are a,
        // n, a, and only the fourth, o, g, n, differ throughout, which gives Xo, Xg and Xn. Ganyu
        // starts with another letter and plays no part.
        const QStringList xs{"Xiao", "Xingqiu", "Xiangling", "Ganyu"};
        QTest::newRow("alone") << "Ganyu" << xs << "G";
        QTest::newRow("pair") << "Ayato" << QStringList{"Ayaka", "Ayato", "Eula"} << "At";
        QTest::newRow("pair, other one") << "Ayaka" << QStringList{"Ayaka", "Ayato"} << "Ak";
        QTest::newRow("three alike, first") << "Xiao" << xs << "Xo";
        QTest::newRow("three alike, second") << "Xingqiu" << xs << "Xg";
        QTest::newRow("three alike, third") << "Xiangling" << xs << "Xn";
        QTest::newRow("two alike at once") << "Yelan" << QStringList{"Yoimiya", "Yelan"} << "Ye";
        QTest::newRow("given name") << "神里绫华" << QStringList{"神里绫华", "神里绫人", "甘雨"} << "绫华";
        QTest::newRow("kana") << "タロウ" << QStringList{"タルタリヤ", "タロウ"} << "タロ";
        // Both names would read HT, so the second word's initial gives way to the first place
        // where they differ: u against o.
        QTest::newRow("two words alike") << "Hu Tao" << QStringList{"Hu Tao", "Ho Ting"} << "Hu";
        // The name need not be in the list itself; it is still told apart from the names that are.
        QTest::newRow("not among them") << "Ayaka" << QStringList{"Ayato"} << "Ak";
    }
    void initialsAmongAlikeNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, names);
        QFETCH(QString, initials);
        QCOMPARE(initialsAmong(name, names), initials);
    }

    // The drawer, the pickers and the import cards show these icons side by
    // side: no two characters carry the same letters, in any language.
    void everyCharacterIconReadsDifferently()
    {
        // Checks the letters as the icons show them, after translation, since names that differ in
        // one language may collide in another.
        for (const QString &locale : supportedLocales()) {
            const Translations tr = loadTranslations(QStringLiteral(":/Lumivane/assets/langs"), locale);
            // Made anew for each locale: the same letters may stand for different characters in
            // two languages, just not within one.
            QHash<QString, QString> owner; // initials -> character
            for (const RosterEntry &entry : CharacterRoster) {
                const std::optional<PictureDesign> design = pictureFor(entry.iconimage);
                QVERIFY(design);
                const QString initials = initialsShown(*design, tr);
                const QString who = entry.key.toString();
                // Tested before the lookup, so that a missing text is reported by the character's
                // name and not as two characters that look alike.
                QVERIFY2(!initials.isEmpty(), qPrintable(who));
                QVERIFY2(!owner.contains(initials), qPrintable(QStringLiteral("%1: %2 and %3 both show %4")
                                                                   .arg(locale, owner.value(initials), who, initials)));
                owner.insert(initials, who);
            }
        }
    }
};

LUMIVANE_TEST(PicturesTest)
#include "pictures_test.moc"
