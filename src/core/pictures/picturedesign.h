#pragma once
#include "core/palette.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>

// We ship no game art: every picture key the game tables name ("images/...png")
// is drawn from one of our own vector glyphs. A rule (equipment/pictures)
// picks the drawing for a key; the assets image provider draws it.
enum class PictureKind {
    Element,         // element glyph on a disc of the element's colour
    Weapon,          // weapon-type glyph on the rarity colour, caption where room
    ArtifactSet,     // piece glyph tinted in the set's colour, caption where room
    Piece,           // piece-kind glyph alone
    Character,       // element gradient with the translated initials
    CharacterSplash, // the same, drawn for a tall card background
    Artwork,         // a finished drawing shown as it is (logo strip, launcher icons)
};

struct PictureDesign {
    PictureKind kind = PictureKind::Artwork;
    QString glyph;       // stem of the drawing under images/drawn/ ("element_cryo")
    Swatch swatch = Swatch::BlueGrey;
    int shade = 600;     // the tint's main shade
    int stars = 0;       // weapon rarity; 0 for a custom weapon
    QString captionKey;  // translation key of the caption; empty for none
    QString nameKey;     // translation key whose initials a character picture shows
    // Translation keys of the names shown beside it (the whole roster): its
    // initials are made to differ from each of theirs.
    QStringList rivalKeys;
    QString watermark;   // element glyph behind a character's initials
    // Top and bottom of the band a tall picture's initials take, as fractions
    // of its height; unset, the kind's own place.
    std::optional<std::pair<double, double>> initialsBand;
};

// The drawing for an image key; nothing for a key the rule does not know.
using PictureRule = std::function<std::optional<PictureDesign>(QStringView imageKey)>;

// What an image id asks for: "KEY[?LOCALE[&OPTION...]]". The locale picks
// the language of captions and initials. Options: "plain" leaves that
// lettering out, for a picture whose place already names what it shows (the
// character card's backdrop sits under the name plate); "band=TOP,BOTTOM"
// (fractions of the height, 0 <= TOP < BOTTOM <= 1) puts the initials of a tall
// picture where its place leaves it free. An option that does not read is ignored.
struct PictureRequest {
    QString key;
    QString locale;
    bool plain = false;
    std::optional<std::pair<double, double>> band;
};
PictureRequest parsePictureId(const QString &id);

// The drawing a request gets from the rule: nothing for a key it does not know.
std::optional<PictureDesign> pictureForRequest(const PictureRequest &request, const PictureRule &rule);

// Up to two letters of a name: the first letters of its first two words
// ("Kamisato Ayaka" -> "KA", "Ganyu" -> "G"), its first two characters when it
// is written without spaces in Chinese characters ("神里绫华" -> "神里"), or
// the first sound of a name spelled in kana ("タルタリヤ" -> "タ").
QString initialsOf(const QString &name);

// The initials of name, told apart from those of every other name in names
// (which may hold name itself): where their initials are alike, the first
// letter or sound and, after it, the letter at the first place where all the
// alike names differ ("Ayaka", "Ayato" -> "Ak", "At"); a name in Chinese
// characters shows the two characters that end there, its given name
// ("神里绫华", "神里绫人" -> "绫华", "绫人").
QString initialsAmong(const QString &name, const QStringList &names);
