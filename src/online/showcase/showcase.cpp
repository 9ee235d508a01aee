/*
 * Fetches a player's showcase by UID and copies a chosen character's equipment from the reply into
 * MyHomePageState. fetchuiddata starts the request; its finished handler has readShowcaseReply
 * classify the outcome, stores a good reply and lets filluidcharacters name the slots. A later
 * choice goes through setpanelfromuid, which looks the slot up by number in the reply it is given,
 * so slot names and reply must belong to the same fetch. Tables of member pointers let one routine
 * fill any of the five pieces. ShowcaseTries holds the request in flight, and a new fetch abandons
 * the previous one before starting.
 */
#include "online/showcase/showcase.h"

#include "core/config.h"
#include "core/data/roster.h"
#include "core/platform/preferences.h"
#include "online/json/boundedjson.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcShowcase, "lumivane")

namespace {
using S = MyHomePageState;

// Pairs an avatarId from the reply with the app's own character key.
struct AvatarRow {
    qint64 avatarId;
    QStringView key;
};
// The game's character numbers; every key but "diy" appears once.
constexpr std::array<AvatarRow, 17> kAvatarIdMap{{
    {10000058, u"yae"},       {10000049, u"yoimiya"},   {10000051, u"eula"},   {10000052, u"raiden"},
    {10000030, u"zhongli"},   {10000046, u"hutao"},     {10000037, u"ganyu"},  {10000033, u"tartaglia"},
    {10000002, u"ayaka"},     {10000057, u"itto"},      {10000026, u"xiao"},   {10000066, u"ayato"},
    {10000025, u"xingqiu"},   {10000023, u"xiangling"}, {10000060, u"yelan"},  {10000054, u"kokomi"},
    {10000069, u"tighnari"},
}};

// One sub stat of a piece: exactly one of decimal and whole is set.
struct SubStatMembers {
    double S::*decimal;
    int S::*whole;
    bool S::*on;
};
// Where one piece lives in the state, so that the same code can serve all five through pointers to
// members.
struct PieceMembers {
    std::array<SubStatMembers, 10> subStats; // in kSubStatIds order
    // How many of the ten sub stats are on; applyPiece recounts it from the flags.
    int S::*count;
    int S::*category; // nullptr for flower and plume
};

// Tested in this order; the ids are distinct, so at most one matches.
constexpr std::array<std::string_view, 10> kSubStatIds{
    "FIGHT_PROP_ATTACK_PERCENT",  "FIGHT_PROP_HP_PERCENT",        "FIGHT_PROP_DEFENSE_PERCENT",
    "FIGHT_PROP_CRITICAL_HURT",   "FIGHT_PROP_CRITICAL",          "FIGHT_PROP_ELEMENT_MASTERY",
    "FIGHT_PROP_CHARGE_EFFICIENCY", "FIGHT_PROP_ATTACK",          "FIGHT_PROP_HP",
    "FIGHT_PROP_DEFENSE",
};

// Pastes the piece number and stat name into member names: DECIMAL(3, hppercent) points at
// stat3hppercent and its flag stat3hppercentOn, and leaves the whole-number pointer null.
#define DECIMAL(n, f) SubStatMembers{&S::stat##n##f, nullptr, &S::stat##n##f##On}
#define WHOLE(n, f) SubStatMembers{nullptr, &S::stat##n##f, &S::stat##n##f##On}
// The ten entries must keep the order of kSubStatIds, because setsubstatfromuid uses the row of
// the matching id as the index here. Swapping two would write a value into the wrong stat without
// any error.
#define PIECE(n, cat)                                                                                   \
    PieceMembers{{DECIMAL(n, atkpercent), DECIMAL(n, hppercent), DECIMAL(n, defpercent),               \
                  DECIMAL(n, CDpercent), DECIMAL(n, CRpercent), WHOLE(n, EM), DECIMAL(n, ERpercent),   \
                  WHOLE(n, atk), WHOLE(n, hp), WHOLE(n, def)},                                         \
                 &S::stat##n##count, cat}
// Indexed by piece number minus one: piece 3 is kPieces[2].
const std::array<PieceMembers, 5> kPieces{PIECE(1, nullptr), PIECE(2, nullptr),
                                          PIECE(3, &S::artifact3mainstatcat),
                                          PIECE(4, &S::artifact4mainstatcat),
                                          PIECE(5, &S::artifact5mainstatcat)};
#undef PIECE
#undef WHOLE
#undef DECIMAL

// Main-stat id -> category of sands, goblet, circlet (0: no code there).
struct MainStatRow {
    // Compared with the reply's "mainPropId" letter for letter.
    std::string_view id;
    std::array<int, 3> codes;
};
// A code has meaning only within its column: 5 is FIGHT_PROP_CHARGE_EFFICIENCY for sands,
// FIGHT_PROP_PHYSICAL_ADD_HURT for a goblet and FIGHT_PROP_CRITICAL for a circlet.
constexpr std::array<MainStatRow, 16> kMainStats{{
    {"FIGHT_PROP_HP_PERCENT", {1, 1, 1}},
    {"FIGHT_PROP_ATTACK_PERCENT", {2, 2, 2}},
    {"FIGHT_PROP_DEFENSE_PERCENT", {3, 3, 3}},
    {"FIGHT_PROP_ELEMENT_MASTERY", {4, 4, 4}},
    {"FIGHT_PROP_CHARGE_EFFICIENCY", {5, 0, 0}},
    {"FIGHT_PROP_PHYSICAL_ADD_HURT", {0, 5, 0}},
    {"FIGHT_PROP_FIRE_ADD_HURT", {0, 6, 0}},
    {"FIGHT_PROP_WATER_ADD_HURT", {0, 7, 0}},
    {"FIGHT_PROP_ICE_ADD_HURT", {0, 8, 0}},
    {"FIGHT_PROP_ELEC_ADD_HURT", {0, 9, 0}},
    {"FIGHT_PROP_WIND_ADD_HURT", {0, 10, 0}},
    {"FIGHT_PROP_ROCK_ADD_HURT", {0, 11, 0}},
    // Without this row a Dendro goblet kept whatever goblet stat was chosen before.
    {"FIGHT_PROP_GRASS_ADD_HURT", {0, 12, 0}},
    {"FIGHT_PROP_CRITICAL", {0, 0, 5}},
    {"FIGHT_PROP_CRITICAL_HURT", {0, 0, 6}},
    {"FIGHT_PROP_HEAL_ADD", {0, 0, 7}},
}};

// Bounds of what a reply may hold; real ones stay far below.
constexpr int kMaxKeysPerObject = 512;
// Passed to the parser with the byte limit and the key limit, so a deeply nested reply is refused
// while it is being parsed.
constexpr int kMaxDepth = 64;

// A member of an object, or nullptr when the value is not an object or
// lacks the key.
const ShowcaseJson *member(const ShowcaseJson *v, const char *key)
{
    // A null input gives null back, so lookups can be chained and only the last result needs a
    // test.
    if (!v || !v->is_object())
        return nullptr;
    const auto it = v->find(key);
    return it == v->end() ? nullptr : &*it;
}

const ShowcaseJson *element(const ShowcaseJson *v, int index)
{
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (!v || !v->is_array() || index < 0 || std::size_t(index) >= v->size())
        return nullptr;
    return &(*v)[std::size_t(index)];
}

// A missing key and an explicit null are treated alike.
bool absent(const ShowcaseJson *v) { return !v || v->is_null(); }

// The entry a slot stands for, when it qualifies.
const ShowcaseJson *qualifyingEntry(const ShowcaseJson *reply, int k)
{
    const ShowcaseJson *entry = element(member(reply, "avatarInfoList"), k);
    if (!entry || !entry->is_object())
        return nullptr;
    const ShowcaseJson *equip = member(entry, "equipList");
    // Exactly six: five pieces and one more item. setpanelfromuid indexes the first five without
    // further checks and relies on this.
    if (!equip || !equip->is_array() || equip->size() != 6)
        return nullptr;
    return entry;
}

// Clears flags and values, so a sub stat that the new piece lacks does not linger from the
// previous one. The count is left to applyPiece.
void resetSubStats(S &s, const PieceMembers &piece)
{
    for (const SubStatMembers &m : piece.subStats) {
        s.*m.on = false;
        if (m.decimal)
            s.*m.decimal = 0.0;
        else
            s.*m.whole = 0;
    }
}

int countOn(const S &s, const PieceMembers &piece)
{
    int n = 0;
    for (const SubStatMembers &m : piece.subStats)
        n += (s.*m.on) ? 1 : 0;
    return n;
}

// Sets the main-stat category of piece 3, 4 or 5. When the id is missing, unknown or has code 0 in
// this column, the category stays as it was.
void applyMainStat(S &s, const PieceMembers &piece, int column, const ShowcaseJson *flat)
{
    const ShowcaseJson *id = member(member(flat, "reliquaryMainstat"), "mainPropId");
    if (!id || !id->is_string())
        return;
    const std::string &text = id->get_ref<const std::string &>();
    // For a circlet (column 2), FIGHT_PROP_CRITICAL stores 5; for sands (column 0) the same id has
    // code 0 and stores nothing.
    for (const MainStatRow &row : kMainStats)
        if (row.id == text && row.codes[std::size_t(column)] != 0)
            s.*piece.category = row.codes[std::size_t(column)];
}

// Applies one piece; an error ends the tap (the counter is recounted first).
QString applyPiece(S &s, int n, const ShowcaseJson &item)
{
    const PieceMembers &piece = kPieces[std::size_t(n - 1)];
    // Done before any check, so a piece that turns out unreadable ends with no sub stats rather
    // than the old ones.
    resetSubStats(s, piece);
    QString error;
    // Looked up before the item's type is tested, which works because member gives null for
    // anything that is not an object.
    const ShowcaseJson *flat = member(&item, "flat");
    if (!item.is_object()) {
        error = QStringLiteral("piece %1: the item is not an object").arg(n);
    } else if (!absent(flat) && !flat->is_object()) {
        error = QStringLiteral("piece %1: \"flat\" is not an object").arg(n);
    } else {
        // Pieces 3, 4 and 5 map to columns 0, 1 and 2. Pieces 1 and 2 have no category, so the
        // column is never computed as negative for a lookup.
        if (piece.category)
            applyMainStat(s, piece, n - 3, flat);
        const ShowcaseJson *subs = member(flat, "reliquarySubstats");
        if (!absent(subs) && !subs->is_array()) {
            // A missing or null list is no error: the piece simply has no sub stats. A null that
            // is present reaches the loop below, which runs zero times over it.
            error = QStringLiteral("piece %1: \"reliquarySubstats\" is not a list").arg(n);
        } else if (subs) {
            // Stops at the first bad entry; those before it stay applied.
            for (const ShowcaseJson &entry : *subs) {
                error = setsubstatfromuid(s, n, entry);
                if (!error.isEmpty())
                    break;
            }
        }
    }
    // Runs after failures too, so the count agrees with the flags however far the list got. Two
    // entries with the same id set one flag and count once.
    s.*piece.count = countOn(s, piece);
    return error;
}
} // namespace

// Gives the key of a known number, 10000058 for example becoming "yae". Unknown numbers, null,
// text and fractions give "diy".
QString characterForAvatarId(const ShowcaseJson &avatarId)
{
    if (avatarId.is_number_integer()) {
        // An unsigned value above the qint64 maximum would wrap on conversion and might match a
        // row by accident, so it is ruled out first.
        const bool fits = avatarId.is_number_unsigned()
                              ? avatarId.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max())
                              : true;
        if (fits) {
            const qint64 id = avatarId.get<qint64>();
            for (const AvatarRow &row : kAvatarIdMap)
                if (row.avatarId == id)
                    return row.key.toString();
        }
    }
    return QStringLiteral("diy");
}

QString platformName(Platform p)
{
    switch (p) {
    case Platform::Android: return QStringLiteral("android");
    case Platform::IOS: return QStringLiteral("ios");
    case Platform::Windows: return QStringLiteral("windows");
    case Platform::Linux: return QStringLiteral("linux");
    case Platform::MacOS: return QStringLiteral("macos");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("linux");
}

QString showcaseUserAgent(const QString &version, Platform p)
{
    return QStringLiteral("Brevorn") + version + platformName(p);
}

// Filters first and cuts second, so stray characters do not use up the allowed length: "12 34"
// becomes "1234". Only ASCII digits pass, not the digits of other scripts.
QString filterUidInput(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out.left(kUidMaxDigits);
}

// Empty text passes, since only the length and the characters present are tested.
bool validUid(const QString &uid)
{
    if (uid.size() > kUidMaxDigits)
        return false;
    for (const QChar c : uid)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QUrl showcaseRequestUrl(const QString &base, const QString &uid)
{
    // Tested here as well as in fetchuiddata, so no caller can put a slash or a query into the
    // path. A refused UID gives an empty QUrl.
    if (!validUid(uid))
        return {};
    return QUrl(base + QStringLiteral("/u/") + uid + QStringLiteral("/__data.json"));
}

// Returns null on failure with the reason in `error`. The value is shared and const, so the state
// can keep the whole reply without copying it.
std::shared_ptr<const ShowcaseJson> parseShowcaseJson(const QByteArray &body, QString *error)
{
    auto value = std::make_shared<ShowcaseJson>();
    if (!parseBoundedJson(body, {kShowcaseReplyLimit, kMaxDepth, kMaxKeysPerObject}, *value, error))
        return nullptr;
    return value;
}

ShowcaseReplyRead readShowcaseReply(int status, const QByteArray &body, bool complete, bool stalled)
{
    ShowcaseReplyRead read;
    read.status = status;
    // The order of the tests matters. A stalled reply may already have delivered status 200 with
    // its headers, so it must be sorted out before the status is trusted.
    if (stalled) {
        read.kind = ShowcaseReplyRead::Kind::Stalled;
        read.why = QStringLiteral("no whole reply within the bound");
        return read;
    }
    if (status == 0) {
        read.kind = ShowcaseReplyRead::Kind::NoReply;
        read.why = QStringLiteral("no reply");
        return read;
    }
    // Tested before the size, so an oversized error page is reported by its status.
    if (status != 200) {
        read.kind = ShowcaseReplyRead::Kind::Status;
        read.why = QStringLiteral("status %1").arg(status);
        return read;
    }
    // `complete` is false when the caller stopped reading at the limit; the body it passes then
    // must not be parsed.
    if (!complete || body.size() > kShowcaseReplyLimit) {
        read.kind = ShowcaseReplyRead::Kind::TooLarge;
        read.why = QStringLiteral("reply larger than %1 bytes").arg(kShowcaseReplyLimit);
        return read;
    }
    QString error;
    auto value = parseShowcaseJson(body, &error);
    if (!value) {
        // This return and the next leave `kind` at its initial value and only add the reason.
        read.why = QStringLiteral("reply is not JSON: ") + error;
        return read;
    }
    if (!value->is_object()) {
        read.why = QStringLiteral("reply is not a JSON object");
        return read;
    }
    read.kind = ShowcaseReplyRead::Kind::Data;
    read.data = std::move(value);
    return read;
}

// The text for the player. The more technical `why` is not used here; it goes to the log.
QString showcaseFailureText(const ShowcaseReplyRead &read, const std::function<QString(const QString &)> &tr)
{
    switch (read.kind) {
    case ShowcaseReplyRead::Kind::Data:
        return {};
    case ShowcaseReplyRead::Kind::Status:
        return tr(QStringLiteral("Failed to get ")) + QString::number(read.status);
    case ShowcaseReplyRead::Kind::NoReply:
        return tr(QStringLiteral("No reply from the showcase service. Check your connection."));
    case ShowcaseReplyRead::Kind::Stalled:
        return tr(QStringLiteral("No reply from the showcase service. It may be busy: try again later."));
    case ShowcaseReplyRead::Kind::TooLarge:
        return tr(QStringLiteral("The showcase reply is too large"));
    case ShowcaseReplyRead::Kind::Unreadable:
        return tr(QStringLiteral("The showcase reply could not be read"));
    }
    // Reached only by a value outside the enumerators.
    return {};
}

bool showcaseEntryQualifies(const ShowcaseJson *reply, int k)
{
    return qualifyingEntry(reply, k) != nullptr;
}

// Tells an import with something to choose from one where every slot would stay empty.
bool showcaseOffersAny(const ShowcaseJson *reply)
{
    for (int k = 0; k < kShowcaseSlots; ++k)
        if (qualifyingEntry(reply, k))
            return true;
    return false;
}

// Rewrites every slot, so names from an earlier reply don't survive. An empty string means nothing
// to import.
void filluidcharacters(MyHomePageState &s)
{
    const ShowcaseJson *reply = s.uiddata.get();
    for (int k = 0; k < kShowcaseSlots; ++k) {
        const ShowcaseJson *entry = qualifyingEntry(reply, k);
        const ShowcaseJson *id = member(entry, "avatarId");
        // A qualifying entry without "avatarId" is looked up as null and becomes "diy"; it is not
        // dropped.
        s.uidcharacters[std::size_t(k)] = entry ? characterForAvatarId(id ? *id : ShowcaseJson()) : QString();
    }
}

// Applies one sub stat and returns an error text, empty on success. An entry whose id is missing
// or unknown is skipped without error, so the rest of the piece still loads.
QString setsubstatfromuid(MyHomePageState &s, int piece, const ShowcaseJson &entry)
{
    if (piece < 1 || piece > 5)
        return QStringLiteral("no piece %1").arg(piece);
    if (!entry.is_object())
        return QStringLiteral("piece %1: a sub stat entry is not an object").arg(piece);
    const ShowcaseJson *id = member(&entry, "appendPropId");
    if (!id || !id->is_string())
        return {};
    const std::string &text = id->get_ref<const std::string &>();
    for (std::size_t row = 0; row < kSubStatIds.size(); ++row) {
        if (kSubStatIds[row] != text)
            continue;
        // The row found among the ids is also the position in the piece's table.
        const SubStatMembers &m = kPieces[std::size_t(piece - 1)].subStats[row];
        // Switched on before the value is checked, so after an error below the stat is on with the
        // value resetSubStats gave it, and applyPiece counts it.
        s.*m.on = true;
        const ShowcaseJson *value = member(&entry, "statValue");
        const QString name = QString::fromStdString(text);
        if (!value || !value->is_number())
            return QStringLiteral("piece %1: %2 has no number").arg(piece).arg(name);
        // Decimal stats accept any JSON number, so 5 and 5.8 both work.
        if (m.decimal) {
            s.*m.decimal = value->get<double>();
            return {};
        }
        // Whole-number stats take only integers that an int holds.
        bool fits = false;
        // Checked in the type the parser stored. A fraction such as 19.0 is neither kind, so
        // `fits` stays false and it is refused.
        if (value->is_number_unsigned())
            fits = value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max());
        else if (value->is_number_integer())
            fits = value->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                   value->get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!fits)
            return QStringLiteral("piece %1: %2 needs a whole number").arg(piece).arg(name);
        s.*m.whole = value->get<int>();
        return {};
    }
    return {};
}

ShowcaseApply setpanelfromuid(MyHomePageState &s, const UidCharacterSlots &characters, int k,
                              const std::shared_ptr<const ShowcaseJson> &reply,
                              const std::function<void(int)> &switchTheme)
{
    ShowcaseApply result;
    // Returns with `applied` false and the state untouched; the same holds when the roster lacks
    // the key or the entry does not qualify.
    if (k < 0 || k >= kShowcaseSlots || characters[std::size_t(k)].isEmpty())
        return result;
    const RosterEntry *character = rosterEntry(characters[std::size_t(k)]);
    const ShowcaseJson *entry = qualifyingEntry(reply.get(), k);
    if (!character || !entry)
        return result;
    result.applied = true;

    // The character and the theme change before the pieces are read, so they stay changed even if
    // a piece then fails.
    s.currentcharacter = character->key.toString();
    if (switchTheme)
        switchTheme(character->color);

    // The const lookup needs the key to exist, which qualifyingEntry has established.
    const ShowcaseJson &equip = (*entry)["equipList"];
    for (int n = 1; n <= 5; ++n) {
        result.error = applyPiece(s, n, equip[std::size_t(n - 1)]);
        // An error in piece 3 leaves pieces 1 and 2 imported and 4 and 5 as they were; `applied`
        // stays true beside the error.
        if (!result.error.isEmpty())
            break;
    }
    return result;
}

ShowcaseFetchConfig ShowcaseFetchConfig::fromAppConfig(Platform platform)
{
    ShowcaseFetchConfig c;
    c.baseUrl = appConfig().showcaseUrl;
    c.version = appConfig().version;
    c.platform = platform;
    return c;
}

ShowcaseTries::ShowcaseTries(QObject *parent) : QObject(parent) {}

ShowcaseTries::~ShowcaseTries()
{
    // Whoever showed the bar may be going too: only the request is stopped.
    m_withdrawBar = nullptr;
    // Cancels the request; with the callback cleared above, no bar is touched.
    abandon();
}

// Drops the request in flight, if there is one, and takes down its progress bar. Calling it with
// nothing pending does nothing.
void ShowcaseTries::abandon()
{
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        // Unhooked before the abort, which reports itself as an answer.
        reply->disconnect(this);
        // The abort still emits finished to the reply's own connections, so the deleteLater made
        // in fetchuiddata frees it.
        reply->abort();
    }
    // Emptied before it is called, so the bar is withdrawn at most once.
    if (auto withdraw = std::exchange(m_withdrawBar, nullptr))
        withdraw();
}

// Starts a fetch and returns at once with the countdown in seconds; the outcome arrives later
// through `host`. A refused UID or a missing network returns the same countdown without sending
// anything.
int fetchuiddata(QNetworkAccessManager *network, PreferenceStore *prefs, const ShowcaseFetchConfig &config,
                 const QString &uidtext, bool busy, ShowcaseTries &tries, const ShowcaseHost &host)
{
    const int countDown = busy ? 0 : kShowcaseCountDownSeconds;
    // Comes before everything else so that the answer to an older UID can't arrive later and
    // overwrite the newer one.
    tries.abandon();
    host.hideFailures();
    // Only digits reach the address; the field admits nothing else, so this
    // is a stored or programmatic UID.
    if (!validUid(uidtext)) {
        qCWarning(lcShowcase) << "UID refused:" << uidtext.left(40);
        host.showFailure(host.tr(QStringLiteral("The UID must be digits only, at most 10")));
        return countDown;
    }
    // Stored before the request is sent, so the UID is remembered even if the fetch fails;
    // openuidimport reads it back under the same key.
    if (!uidtext.isEmpty() && prefs)
        prefs->setValue(QStringLiteral("uid"), uidtext);
    if (!network)
        return countDown;

    const QUrl url = showcaseRequestUrl(config.baseUrl, uidtext);
    // The number identifies this bar among others and is what both ways of hiding it use.
    const int loading = host.showSnack(host.tr(QStringLiteral("Loading.....")), QStringLiteral("info"));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, showcaseUserAgent(config.version, config.platform));
    // A service that takes the request and then says nothing must not leave
    // the player with a progress bar for ever.
    request.setTransferTimeout(config.stallMs);
    QNetworkReply *reply = network->get(request);
    // Nor may one that sends a trickle, never pausing long enough to stall.
    boundExchange(reply, config.exchangeMs);
    const qint64 limit = config.replyLimit;
    // Shared by the two handlers below, which run after this function has returned.
    auto cut = std::make_shared<bool>(false);
    // Too large a body is not read: the download stops at the limit.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, cut](qint64 received, qint64 total) {
        // `total` is -1 when the server announces no length, and then only `received` can trip the
        // limit. The flag is set before the abort because the abort triggers the finished handler,
        // which would otherwise take it for a stall.
        if (!*cut && (received > limit || total > limit)) {
            *cut = true;
            reply->abort();
        }
    });
    // Bound to the reply itself rather than to `tries`, so it survives the disconnect in abandon.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    tries.m_reply = reply;
    tries.m_withdrawBar = [host, loading] { host.hideSnack(loading); };
    // With `tries` as context the handler can't run once that object is gone; `host` is captured
    // by copy because the caller's reference may not last.
    QObject::connect(reply, &QNetworkReply::finished, &tries, [&tries, reply, limit, cut, host, loading] {
        // Answered: nothing is left to abandon.
        tries.m_reply = nullptr;
        // Only forgotten, not called: the handler hides the bar itself further down.
        tries.m_withdrawBar = nullptr;
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // 0 when no status line was received, which readShowcaseReply takes as no reply.
        const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        // The transfer and exchange bounds abort the reply (a cancel in this
        // Qt, a timeout in later ones); the size limit's abort is ours and
        // marked.
        const bool stalled = !*cut && (reply->error() == QNetworkReply::TimeoutError ||
                                       reply->error() == QNetworkReply::OperationCanceledError);
        QByteArray body;
        if (!*cut) {
            // One byte past the limit tells a body of exactly `limit` bytes, which is accepted,
            // from a longer one. This catches an excess that the progress signal did not stop.
            body = reply->read(limit + 1);
            *cut = body.size() > limit;
        }
        const ShowcaseReplyRead read = readShowcaseReply(status, body, !*cut, stalled);
        // This fetch's own progress bar goes whatever the answer (or its
        // absence); other bars, shown or queued, stay.
        host.hideSnack(loading);
        if (read.kind == ShowcaseReplyRead::Kind::Data) {
            qCInfo(lcShowcase).noquote() << QString::fromUtf8(body);
            const std::shared_ptr<const ShowcaseJson> data = read.data;
            // The reply and the slot names change in one step, so the slots never describe a
            // different reply. The lambda holds its own share of the data.
            host.setState([data](MyHomePageState &s) {
                s.uiddata = data;
                filluidcharacters(s);
            });
            // A private profile has no list; otherwise every entry lacks a piece.
            if (!showcaseOffersAny(data.get()))
                host.showFailure(host.tr(QStringLiteral("This profile shows no characters to import.")));
            return;
        }
        // Every other end is a failure the player sees; uiddata and the
        // slots keep the last good import.
        if (read.kind == ShowcaseReplyRead::Kind::NoReply)
            qCWarning(lcShowcase).noquote() << "showcase:" << reply->errorString();
        else
            qCWarning(lcShowcase).noquote() << "showcase:" << read.why;
        host.showFailure(showcaseFailureText(read, host.tr));
    });
    return countDown;
}

// Fills the UID field from the stored preference only when it is empty, so text already entered is
// kept. Without a store or a stored value both fields become empty.
void openuidimport(MyHomePageState &s, const PreferenceStore *prefs)
{
    if (!s.uidtext.isEmpty())
        return;
    const QString stored = prefs ? prefs->value(QStringLiteral("uid")).value_or(QString()) : QString();
    s.uidcontroller = stored;
    s.uidtext = stored;
}

// Each card carries its slot number because empty slots are skipped: with slots 0 and 2 filled,
// the second card has k = 2, not 1. That number is what selects the entry in the reply.
std::vector<ShowcaseCard> showcaseCards(const MyHomePageState &s)
{
    std::vector<ShowcaseCard> cards;
    for (int k = 0; k < kShowcaseSlots; ++k) {
        // Only roster keys are ever stored; anything else shows no card.
        if (const RosterEntry *entry = rosterEntry(s.uidcharacters[std::size_t(k)]))
            cards.push_back({k, entry->iconimage.toString()});
    }
    return cards;
}
