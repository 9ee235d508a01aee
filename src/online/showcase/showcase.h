#pragma once
#include "core/platform/platform.h"
#include "core/state/state.h"
#include "online/rest/restclient.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <nlohmann/json_fwd.hpp>

class QNetworkAccessManager;
class QNetworkReply;
class PreferenceStore;

// Importing characters from a player's public showcase: the request, the
// reading of the reply into the eight slots, and applying one slot's
// character (main stats of sands, goblet and circlet; sub stats of all five
// pieces) to the calculator.

using ShowcaseJson = nlohmann::ordered_json;

inline constexpr int kShowcaseSlots = 8;
inline constexpr int kShowcaseCountDownSeconds = 100;
// A real showcase is a few hundred kilobytes at most; anything far larger is
// not read.
inline constexpr qint64 kShowcaseReplyLimit = 4 * 1024 * 1024;
inline constexpr int kUidMaxDigits = 10;

// The game's character number to our character key; "diy" for a number the
// map lacks (and for anything that is not an integer).
QString characterForAvatarId(const ShowcaseJson &avatarId);

// The operating system's lower-case name: "android", "ios", "windows", "linux", "macos".
QString platformName(Platform p);
// "Brevorn" + version + platform name, nothing between.
QString showcaseUserAgent(const QString &version, Platform p);

// What the UID field keeps of typed or pasted text: its digits 0-9, then the
// first ten of them.
QString filterUidInput(const QString &text);
// Only digits, at most ten of them; the empty UID passes (the service answers it).
bool validUid(const QString &uid);
// base + "/u/" + uid + "/__data.json"; an empty URL for a UID validUid refuses.
QUrl showcaseRequestUrl(const QString &base, const QString &uid);

// Parses a reply body: JSON only, bounded in size and in keys per object (an
// ordered object looks each key up linearly, so a huge object would take
// quadratic time). Nothing, with *error set, on any failure.
std::shared_ptr<const ShowcaseJson> parseShowcaseJson(const QByteArray &body, QString *error = nullptr);

// What one reply means.
struct ShowcaseReplyRead {
    enum class Kind {
        Data,       // status 200 with a JSON object: the new uiddata
        Status,     // another HTTP status: "Failed to get " and the code
        NoReply,    // no HTTP reply at all (no connection, refused, dropped)
        Stalled,    // the service took the request, then sent nothing within the bound
        TooLarge,   // the body passed the size limit and was not read
        Unreadable, // 200 whose body is not a JSON object (empty, cut short, not JSON)
    };
    Kind kind = Kind::Unreadable;
    int status = 0;
    std::shared_ptr<const ShowcaseJson> data;
    QString why; // for the console
};
// `complete` is false when the body was cut off at the size limit; status 0
// means no HTTP reply came, `stalled` that it was given up for silence.
ShowcaseReplyRead readShowcaseReply(int status, const QByteArray &body, bool complete = true, bool stalled = false);

// The red bar's text for a reply that brought no data (empty for Data): the
// status code for an HTTP refusal, else what went wrong in words.
QString showcaseFailureText(const ShowcaseReplyRead &read, const std::function<QString(const QString &)> &tr);

// Whether entry k of the reply is offered: the reply's avatarInfoList has an
// object at k whose equipList holds exactly six items.
bool showcaseEntryQualifies(const ShowcaseJson *reply, int k);
// Whether any of the first eight entries is offered (a private profile has
// no avatarInfoList at all).
bool showcaseOffersAny(const ShowcaseJson *reply);

// Sets all eight slots from uiddata: slot k holds the key of entry k when it
// qualifies, else nothing. Entries past the eighth are not looked at.
void filluidcharacters(MyHomePageState &s);

// One sub-stat entry ({"appendPropId", "statValue"}) into piece 1..5. An id
// outside the ten known ones changes nothing. The switch is set before the
// value is read. Returns why the entry cannot be applied (not an object, no
// number, a fraction for a whole-number stat), else an empty string.
QString setsubstatfromuid(MyHomePageState &s, int piece, const ShowcaseJson &entry);

struct ShowcaseApply {
    bool applied = false; // false: the slot was refused and nothing changed
    QString error;        // set when an entry ended the tap part-way
};
// Applies slot k: the character and its theme (through switchTheme), then
// each piece in turn: its sub stats reset, the main-stat category of sands,
// goblet and circlet, every sub-stat entry, and its counter recounted. An
// entry that cannot be applied ends the tap there (its piece's counter still
// recounted); everything set before it stays.
ShowcaseApply setpanelfromuid(MyHomePageState &s, const UidCharacterSlots &characters, int k,
                              const std::shared_ptr<const ShowcaseJson> &reply,
                              const std::function<void(int)> &switchTheme);

// --- The import action ---

// What the fetch needs of the page around it.
struct ShowcaseHost {
    // Runs a change on the state and redraws (the dialog and the page behind).
    std::function<void(const std::function<void(MyHomePageState &)> &)> setState;
    // A snack bar: text already translated; kind "info" (blue) or "error"
    // (red). Returns the bar's handle for hideSnack.
    std::function<int(const QString &text, const QString &kind)> showSnack;
    // Hides that bar, on show or still queued behind others; nothing once it has gone.
    std::function<void(int handle)> hideSnack;
    // A red bar that says why an import brought nothing; a later tap takes
    // it away (hideFailures), as a new try supersedes it.
    std::function<void(const QString &text)> showFailure;
    std::function<void()> hideFailures;
    std::function<QString(const QString &)> tr;
};

struct ShowcaseFetchConfig {
    QString baseUrl;
    QString version;
    Platform platform = Platform::Linux;
    qint64 replyLimit = kShowcaseReplyLimit;
    // Silence after which the request is given up, as for the server's lists.
    int stallMs = kGetStallMs;
    // The longest the import waits from its request to its end.
    int exchangeMs = kExchangeMs;
    static ShowcaseFetchConfig fromAppConfig(Platform platform);
};

// The one try of the import that may still answer. The player may tap again
// before an answer comes, and the answers may come in any order: only the
// newest try's answer may reach the slots, the kept reply and the bars, or a
// slow answer would put cards of a UID already replaced under the new one.
// Owned by the dialog, so a reply after the dialog has gone is never read.
class ShowcaseTries : public QObject {
public:
    explicit ShowcaseTries(QObject *parent = nullptr);
    ~ShowcaseTries() override;
    // Gives up the try still waiting, if any: its "Loading....." bar goes at
    // once, its request is cancelled and its answer is never read. A new try
    // and the dialog's closing call this.
    void abandon();

private:
    friend int fetchuiddata(QNetworkAccessManager *, PreferenceStore *, const ShowcaseFetchConfig &, const QString &,
                            bool, ShowcaseTries &, const ShowcaseHost &);
    QPointer<QNetworkReply> m_reply;
    std::function<void()> m_withdrawBar;
};

// The "import" button's tap. Returns the seconds of count-down to start: 100
// when the button was idle, 0 while it counts (the count goes on). Abandons
// the earlier try still waiting (see ShowcaseTries) and takes away the red
// bars of earlier taps, so each try reads like the first. Stores a non-empty
// UID under "uid", shows the blue "Loading....." bar and sends the request;
// the reply, handled on the event loop unless a newer try or the closing of
// the dialog abandoned it first, hides that bar (not whichever is on show)
// and either stores the reply and fills the slots (with a red bar when it
// offers no character), or shows a red bar that says why
// (showcaseFailureText). A UID that is not plain digits is refused with a
// red bar before anything is stored or sent.
int fetchuiddata(QNetworkAccessManager *network, PreferenceStore *prefs, const ShowcaseFetchConfig &config,
                 const QString &uidtext, bool busy, ShowcaseTries &tries, const ShowcaseHost &host);

// --- The dialog ---

// Opening: while uidtext is empty, the stored "uid" (or the empty text) goes
// into both uidtext and the field's text; a typed UID is kept as it is.
void openuidimport(MyHomePageState &s, const PreferenceStore *prefs);

// A card for each filled slot, in slot order: the slot number and the icon.
struct ShowcaseCard {
    int slot;
    QString icon;
};
std::vector<ShowcaseCard> showcaseCards(const MyHomePageState &s);
