/*
 * Writes the calculator's state as a JSON build record and reads such a record back from pasted
 * text or a file. One key table serves both directions: exportdata walks it from start to end,
 * while setbuild takes the character, the other required keys in table order, then the optional
 * keys in an order of their own. Reading fills a copy of the state and recalculates weapon and
 * artifact values on the way; the copy replaces the live state only at the end, followed by the
 * theme switch. pastebuild and importbuildfile wrap setbuild and report refusals as results.
 */
#include "online/buildrecord/buildrecord.h"

#include "core/data/enemies.h"
#include "core/data/levelstats.h"
#include "core/data/roster.h"
#include "core/data/weapons.h"
#include "core/format/format.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "equipment/pieces/artifactpieces.h"
#include "equipment/sets/artifactsets.h"
#include "equipment/sets/artifactstatcontrol.h"
#include "online/buildrecord/recordrules.h"
#include "online/json/boundedjson.h"

#include <QLoggingCategory>
#include <algorithm>
#include <QStringDecoder>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

Q_LOGGING_CATEGORY(lcBuildRecord, "lumivane")

using nlohmann::ordered_json;

namespace {

// Sub stats of a piece in record order: CRIT DMG before CRIT Rate, flat ATK
// before flat HP (not the editor's row order).
constexpr QStringView kSubStats[] = {u"atkpercent", u"hppercent", u"defpercent", u"CDpercent", u"CRpercent",
                                     u"EM",         u"ERpercent", u"atk",        u"hp",        u"def"};

// One artifact slot. The number goes into its main stat and sub stat keys, the letter into its
// star and level keys; hasCategory says whether the record also holds a main stat category for it.
struct Piece {
    int number;
    QStringView letter;
    bool hasCategory;
};
constexpr Piece kPieces[] = {{1, u"f", false}, {2, u"p", false}, {3, u"s", true}, {4, u"g", true}, {5, u"c", true}};

// Keys 125 to 173: enemy, resonances and team buffs (field = key).
constexpr QStringView kPartyKeys[] = {
    u"enemylv",        u"enemydefinput",   u"enemytype",         u"vsetOn",         u"pyro2On",
    u"hydro2On",       u"tena4pOn",        u"nob4pOn",           u"cryo2On",        u"geo2On",
    u"dendro2On",      u"dendro2p1On",     u"dendro2p2On",       u"deepwood4On",    u"zhonglieOn",
    u"dragonslayerOn", u"bennetbasicatk",  u"kujobasicatk",      u"bennetqlv",      u"kujoelv",
    u"bennetqOn",      u"bennetc1On",      u"kujoeOn",           u"kazuhatOn",      u"kazuhaem",
    u"superconductOn", u"raideneOn",       u"raidenelv",         u"goroue1On",      u"goroue3On",
    u"goroutalentOn",  u"gorouelv",        u"shenheepressOn",    u"shenheeholdOn",  u"shenheqOn",
    u"shenheatk",      u"shenheelv",       u"shenheqlv",         u"yunjinqOn",      u"yunjinqlv",
    u"yunjindef",      u"yunjinpartynum",  u"yunjinc2On",        u"monaqlv",        u"monaqOn",
    u"elegyfortheendbuffOn", u"freedomswornbuffOn", u"elegyfortheendref", u"freedomswornref"};

// The manual adjustments as written: HP %, DEF % and Energy Recharge % last.
constexpr QStringView kManualWritten[] = {u"atk",        u"basicatk", u"atkpercent", u"CRpercent",
                                          u"CDpercent",  u"EM",       u"DMGpercent", u"resdebuff",
                                          u"hppercent",  u"defpercent", u"ERpercent"};
// ... and as read: HP %, DEF % and Energy Recharge % right after ATK %.
constexpr QStringView kManualRead[] = {u"atk",       u"basicatk",  u"atkpercent", u"hppercent",
                                       u"defpercent", u"ERpercent", u"CRpercent",  u"CDpercent",
                                       u"EM",        u"DMGpercent", u"resdebuff"};

// These have no On switch, so each gives one key where a manual adjustment gives two, and they are
// written and read in the same order.
constexpr QStringView kMultipliers[] = {u"manualnormalatk", u"manualchargedatk", u"manualplungeatk",
                                        u"manualelementalskill", u"manualelementalburst"};

// Optional keys whose main-screen input is a text field ("<key>controller").
constexpr QStringView kTextInputKeys[] = {
    u"bennetbasicatk", u"kujobasicatk", u"kazuhaem", u"shenheatk", u"yunjindef",
    u"manualatk", u"manualbasicatk", u"manualatkpercent", u"manualhppercent", u"manualdefpercent",
    u"manualERpercent", u"manualCRpercent", u"manualCDpercent", u"manualEM", u"manualDMGpercent",
    u"manualresdebuff", u"manualnormalatk", u"manualchargedatk", u"manualplungeatk",
    u"manualelementalskill", u"manualelementalburst"};

// Accepted as weapon names even when findWeaponData has no entry for them.
constexpr QStringView kCustomWeaponIds[] = {u"bow", u"sword", u"claymore", u"polearm", u"catalyst"};

// Made-up key strings live as long as the program; the views in
// BuildRecordKey point at their characters.
struct KeyTables {
    std::vector<QString> storage;
    std::vector<BuildRecordKey> written;  // all 200, in writing order
    std::vector<QStringView> optionalRead; // the 76 optional keys, in reading order

    // The view points at the characters of the stored string, so a kept string must not be changed
    // or removed afterwards.
    QStringView keep(const QString &s)
    {
        storage.push_back(s);
        return storage.back();
    }
};

const KeyTables &keyTables()
{
    // Built on first use and constant from then on. The order of the steps is the order of the
    // written record, and the required keys must stay in front: a key added or dropped before the
    // party keys also changes kRequiredKeyCount.
    static const KeyTables tables = [] {
        KeyTables t;
        // The steps below keep 157 strings: 113 piece keys, and the 22 manual keys twice, once for
        // each order. The vector therefore never has to grow.
        t.storage.reserve(160);
        const auto same = [&t](QStringView key) { t.written.push_back({key, key}); };
        const auto made = [&t](const QString &key) {
            const QStringView v = t.keep(key);
            t.written.push_back({v, v});
            return v;
        };

        // This key and "Constellation" are the only two whose field has another name; everywhere
        // else the key is also the field name.
        t.written.push_back({u"character", u"currentcharacter"});
        for (QStringView k : {u"level", u"normalatklv", u"eskilllv", u"eburstlv"})
            same(k);
        t.written.push_back({u"Constellation", u"cons"});
        for (QStringView k : {u"weapon", u"weaponlv", u"weaponref", u"artifactAselect", u"artifactBselect"})
            same(k);
        for (const Piece &p : kPieces) {
            if (p.hasCategory)
                made(QStringLiteral("artifact%1mainstatcat").arg(p.number));
            made(p.letter.toString() + QStringLiteral("star"));
            made(p.letter.toString() + QStringLiteral("lv"));
            for (QStringView sub : kSubStats) {
                // The switch comes before its value: piece 1 starts its sub stats with
                // "stat1atkpercentOn", then "stat1atkpercent".
                made(QStringLiteral("stat%1%2On").arg(p.number).arg(sub));
                made(QStringLiteral("stat%1%2").arg(p.number).arg(sub));
            }
        }
        for (QStringView k : kPartyKeys) {
            same(k);
            t.optionalRead.push_back(k);
        }
        for (QStringView m : kManualWritten) {
            made(QStringLiteral("manual%1On").arg(m));
            made(QStringLiteral("manual%1").arg(m));
        }
        // The same 22 keys again in reading order. setbuild stops at the first bad key, so this
        // order decides which one is reported when several are wrong.
        for (QStringView m : kManualRead) {
            t.optionalRead.push_back(t.keep(QStringLiteral("manual%1On").arg(m)));
            t.optionalRead.push_back(t.keep(QStringLiteral("manual%1").arg(m)));
        }
        for (QStringView k : kMultipliers) {
            same(k);
            t.optionalRead.push_back(k);
        }
        return t;
    }();
    return tables;
}

// 11 general keys plus 113 piece keys: 22 for each of the five pieces and a category for three of
// them. The 76 table entries after these are optional.
constexpr int kRequiredKeyCount = 124;

QString qs(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A value as it stood in the record, for messages and the console.
QString valueText(const ordered_json &v)
{
    // The replace handler turns invalid UTF-8 into replacement characters where dump would
    // otherwise throw. Texts keep their JSON quotes. Longer output is cut to 60 characters: 61
    // become the first 57 and three dots.
    QString text = qs(v.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return text;
}

struct ReadError {
    QString key;
    RecordProblem problem;
};

RecordProblem problem(const QString &text, QList<MessageArg> args = {})
{
    return {text, std::move(args)};
}

// Moves single values from a parsed record into the state. It holds references, so both must
// outlive it. A false from read() has two meanings: with error set the value was refused, without
// it an optional key had no value. The reader never clears error, so a caller has to stop at the
// first one.
class Reader {
public:
    Reader(MyHomePageState &s, const ordered_json &record) : s_(s), record_(record) {}

    std::optional<ReadError> error;

    // The record's value for a key; nullptr when absent.
    const ordered_json *find(QStringView key) const
    {
        const auto it = record_.find(key.toUtf8().toStdString());
        return it == record_.end() ? nullptr : &*it;
    }

    void fail(QStringView key, const RecordProblem &why) { error = ReadError{key.toString(), why}; }

    // Reads one key into its field. Required keys accept any number for a real
    // field; optional keys take a real only when it is written as one.
    // Returns whether a value was stored.
    bool read(const BuildRecordKey &k, bool required)
    {
        const ordered_json *v = find(k.key);
        // null counts as absent. A required key then fails, while an optional one leaves its field
        // as it was in the state before the record was read.
        if (!v || v->is_null()) {
            if (required)
                fail(k.key, problem(QStringLiteral("%1 is missing from the build record: copy the whole build again"),
                                    {recordKeyName(k.key)}));
            return false;
        }
        const auto ref = findField(k.field);
        if (!ref) { // the key table and the field lists disagree
            qCWarning(lcBuildRecord).noquote() << "no field for the record key" << k.key;
            fail(k.key, problem(QStringLiteral("This build record could not be read")));
            return false;
        }
        std::optional<FieldValue> value;
        switch (ref->kind) {
        case FieldKind::Bool:
            if (v->is_boolean())
                value = v->get<bool>();
            else
                return wrongKind(k.key, *v, QStringLiteral("%1 must be on or off (true or false), not %2"));
            break;
        case FieldKind::Int:
            // Only the written form counts: 5 is taken, 5.0 is a float in JSON and is refused
            // although its value is whole.
            if (!v->is_number_integer())
                return wrongKind(k.key, *v, QStringLiteral("%1 must be a whole number, not %2"));
            // Must come before the conversion below, which would silently cut a larger number down
            // to some other int.
            if (!fitsInt(*v))
                return outOfRange(k.key, *v);
            value = int(v->get<std::int64_t>());
            break;
        case FieldKind::Double:
            // For an optional key 12.0 passes and 12 is refused; for a required key both pass.
            // Records from exportdata meet the stricter rule, because the JSON library writes a
            // double of 12 as 12.0.
            if (required ? !v->is_number() : !v->is_number_float())
                return wrongKind(k.key, *v,
                                 required ? QStringLiteral("%1 must be a number, not %2")
                                          : QStringLiteral("%1 must be a number with a decimal point, not %2"));
            value = v->get<double>();
            if (!std::isfinite(std::get<double>(*value)))
                return outOfRange(k.key, *v);
            break;
        case FieldKind::Text:
            if (!v->is_string())
                return wrongKind(k.key, *v, QStringLiteral("%1 must be a text, not %2"));
            value = qs(v->get<std::string>());
            break;
        }
        // The last check before the field is written, so a refused value never reaches the state.
        // The message quotes the value as it stood in the record, not as converted.
        if (const auto why = refusal(k.key, *value, valueText(*v))) {
            fail(k.key, *why);
            return false;
        }
        ref->set(s_, *value);
        return true;
    }

private:
    bool wrongKind(QStringView key, const ordered_json &v, const QString &text)
    {
        fail(key, problem(text, {recordKeyName(key), messageLiteral(valueText(v))}));
        return false;
    }

    // A number no field can hold: its control's bounds when it has one.
    bool outOfRange(QStringView key, const ordered_json &v)
    {
        // The number itself may not fit a double or an int, so an infinity of the same sign stands
        // in for it when the rule is asked, and the rule's own message can be used. For a
        // whole-number key, 3000000000 is tested as plus infinity and -3000000000 as minus
        // infinity. Without a rule, or if the rule raises no objection, the general message below
        // is used.
        if (const RecordValueRule *rule = recordValueRule(key)) {
            const bool negative = v.is_number_float() ? std::signbit(v.get<double>())
                                                      : !v.is_number_unsigned() && v.get<std::int64_t>() < 0;
            const double far = negative ? -HUGE_VAL : HUGE_VAL;
            if (auto why = checkRecordValue(*rule, far, valueText(v))) {
                fail(key, *why);
                return false;
            }
        }
        fail(key, problem(QStringLiteral("%1 %2 is not possible"), {recordKeyName(key), messageLiteral(valueText(v))}));
        return false;
    }

    static bool fitsInt(const ordered_json &v)
    {
        // Unsigned values need their own branch: 18446744073709551615 read as a signed 64-bit
        // number would become -1 and pass the test below.
        if (v.is_number_unsigned())
            return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max());
        const auto i = v.get<std::int64_t>();
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
    }

    // Names a table must know, and numbers a control could have set.
    static std::optional<RecordProblem> refusal(QStringView key, const FieldValue &value, const QString &shown)
    {
        // Only the weapon and the two artifact set keys are looked up; any other text is taken as
        // it stands. The character does not come through here, since setbuild checks it against
        // the roster itself.
        if (const QString *text = std::get_if<QString>(&value)) {
            if (key == u"weapon" && !findWeaponData(*text) &&
                std::find(std::begin(kCustomWeaponIds), std::end(kCustomWeaponIds), *text) == std::end(kCustomWeaponIds))
                return problem(QStringLiteral("The weapon %1 is not one this calculator knows"), {messageLiteral(shown)});
            if ((key == u"artifactAselect" || key == u"artifactBselect") && !artifactSet(*text))
                return problem(QStringLiteral("The artifact set %1 is not one this calculator knows"),
                               {messageLiteral(shown)});
            return std::nullopt;
        }
        const RecordValueRule *rule = recordValueRule(key);
        if (!rule)
            return std::nullopt;
        if (const int *n = std::get_if<int>(&value))
            return checkRecordValue(*rule, *n, shown);
        if (const double *d = std::get_if<double>(&value))
            return checkRecordValue(*rule, *d, shown);
        // A switch ends up here: true and false have no bounds to check.
        return std::nullopt;
    }

    MyHomePageState &s_;
    const ordered_json &record_;
};

// A piece's counter equals the number of its switches that are on.
int recount(MyHomePageState &s, int piece)
{
    // The counter has no key in the record, so it is derived from the ten switches in the state. A
    // switch that cannot be read as a bool counts as off.
    int on = 0;
    for (QStringView sub : kSubStats)
        on += getField<bool>(s, QStringLiteral("stat%1%2On").arg(piece).arg(sub)).value_or(false) ? 1 : 0;
    setField<int>(s, QStringLiteral("stat%1count").arg(piece), on);
    return on;
}

MessageArg pieceName(int piece)
{
    // A known piece is named by a translatable key; any other number is shown as plain digits.
    const std::optional<ArtifactPiece> p = artifactPiece(piece);
    return p ? messageKey(p->nameKey) : messageLiteral(formatInt(piece));
}

std::optional<int> pieceOfSwitch(QStringView key)
{
    // "stat3CRpercentOn" gives 3, while the value key "stat3CRpercent" gives nothing. The length
    // test turns away "statOn", so the character at index 4 always stands before the closing "On".
    if (key.startsWith(u"stat") && key.endsWith(u"On") && key.size() > 6) {
        const int n = key[4].digitValue();
        if (n >= 1 && n <= 5)
            return n;
    }
    return std::nullopt;
}

bool isTextInputKey(QStringView key)
{
    return std::find(std::begin(kTextInputKeys), std::end(kTextInputKeys), key) != std::end(kTextInputKeys);
}

// The text a text field shows for a number set from outside the field.
QString numberText(const FieldValue &v)
{
    // Whole numbers and reals are formatted each in their own way; a bool or a text gives an empty
    // string.
    if (const int *i = std::get_if<int>(&v))
        return formatInt(*i);
    if (const double *d = std::get_if<double>(&v))
        return formatShortest(*d);
    return {};
}

SetBuildResult failed(const QString &key, const RecordProblem &why)
{
    // The message is built without a translation, for the console and for simple callers. The
    // problem is kept beside it so that buildErrorText can word it in the user's language later.
    return {false, problemText(why, {}), key, why};
}

// Text that is no record: what it is, as far as a player can tell, and what to do.
RecordProblem notARecord(const QString &text, const QString &parseError)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return problem(QStringLiteral("There is no build record here: the text is empty"));
    const bool link = t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                      t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    // Tested before the general link case, which would also match and give the less helpful
    // advice.
    if (link && t.contains(QLatin1String("build.html?id=")))
        return problem(QStringLiteral("This is the link to a shared build, not the build: open it in a browser, "
                                      "press \"Copy build\" there, then paste again"));
    if (link)
        return problem(QStringLiteral("This is a web address, not a build record: copy the build itself, then "
                                      "paste again"));
    // Needs both signs: an opening brace and a parse error. Readable JSON that merely lacks a
    // record's content comes with an empty parseError and falls through to the last message.
    if (!parseError.isEmpty() && t.startsWith(u'{'))
        return problem(QStringLiteral("This build record is cut short or damaged: copy the whole build again"));
    return problem(QStringLiteral("This text is not a build record: copy a build with Copy Panel or Export Data, "
                                  "then paste again"));
}

} // namespace

std::span<const BuildRecordKey> buildRecordKeys()
{
    // The table is static, so the span stays valid until the program ends.
    return keyTables().written;
}

BuildRecordText exportdata(const MyHomePageState &s)
{
    ordered_json record = ordered_json::object();
    for (const BuildRecordKey &k : buildRecordKeys()) {
        const std::string key = k.key.toUtf8().toStdString();
        const auto ref = findField(k.field);
        if (!ref) {
            // A key without a field is still written, as null, so the record keeps all its keys in
            // their places.
            record[key] = nullptr;
            continue;
        }
        const FieldValue v = ref->get(s);
        if (const bool *b = std::get_if<bool>(&v)) {
            record[key] = *b;
        } else if (const int *i = std::get_if<int>(&v)) {
            record[key] = *i;
        } else if (const double *d = std::get_if<double>(&v)) {
            // JSON has no NaN or infinity, and the library would write null in their place. The
            // whole export is refused instead, naming the key, and no partial text is returned.
            if (!std::isfinite(*d)) {
                const RecordProblem why{QStringLiteral("The build cannot be written: %1 is %2, which is no number"),
                                        {recordKeyName(k.key), messageLiteral(formatShortest(*d))}};
                return {std::nullopt, problemText(why, {}), why};
            }
            record[key] = *d;
        } else {
            record[key] = std::get<QString>(v).toStdString();
        }
    }
    return {qs(record.dump(-1, ' ', false, ordered_json::error_handler_t::replace)), {}, {}};
}

SetBuildResult setbuild(MyHomePageState &s, const QString &text, const std::function<void(int)> &switchTheme)
{
    // A record is a few kilobytes of one flat object; text far beyond that
    // is refused before it can cost much time or stack.
    ordered_json record;
    QString parseError;
    bool tooLarge = false;
    if (!parseBoundedJson(text.toUtf8(), {1024 * 1024, 64, 1024}, record, &parseError, &tooLarge)) {
        // The parser's own wording goes to the console only; the user gets the advice chosen by
        // notARecord, or the size message.
        qCInfo(lcBuildRecord).noquote() << "not a build record:" << parseError;
        if (tooLarge)
            return failed({}, problem(QStringLiteral("This text is far larger than a build record: it is not one")));
        return failed({}, notARecord(text, parseError));
    }
    // Valid JSON such as 42 or [] ends here, so all key lookups below work on an object.
    if (!record.is_object())
        return failed({}, notARecord(text, {}));

    // A refused record changes nothing: it is read into a copy of the state,
    // which takes the copy's place only once every key has been taken.
    MyHomePageState work = s;
    Reader reader(work, record);

    // The character comes first; its theme is switched only once the whole
    // record is taken.
    const ordered_json *character = reader.find(u"character");
    if (!character || !character->is_string()) {
        // An object without a character is some other JSON, not a record cut short.
        if (!character && record.size() < std::size_t(kRequiredKeyCount))
            return failed(QStringLiteral("character"), notARecord(text, {}));
        // Reached when the character is not a text, or when it is absent although the object has
        // 124 entries or more. The latter is treated as a record that lost a key, so the advice is
        // to copy it again.
        return failed(QStringLiteral("character"),
                      character ? problem(QStringLiteral("%1 must be a text, not %2"),
                                          {messageKey(QStringLiteral("Character")), messageLiteral(valueText(*character))})
                                : problem(QStringLiteral("%1 is missing from the build record: copy the whole build again"),
                                          {messageKey(QStringLiteral("Character"))}));
    }
    const RosterEntry *entry = rosterEntry(qs(character->get<std::string>()));
    if (!entry)
        return failed(QStringLiteral("character"),
                      problem(QStringLiteral("The character %1 is not one this calculator knows"),
                              {messageLiteral(valueText(*character))}));
    // Set before the loop, so the weapon and artifact recalculations below already see the new
    // character.
    work.currentcharacter = entry->key.toString();

    // Keeps the record's weapon through the next rebuild.
    work.manualset = true;

    const auto keys = buildRecordKeys();
    // Index 0 is the character, taken above. Table order matters here: the weapon is recalculated
    // before the record's weaponlv and weaponref are stored, and the artifacts only after both
    // sets are in but before any piece key, so the record's own values are written after those
    // calls.
    for (int i = 1; i < kRequiredKeyCount; ++i) {
        const BuildRecordKey &k = keys[std::size_t(i)];
        if (!reader.read(k, true))
            return failed(reader.error->key, reader.error->problem);
        if (k.key == u"level" || k.key == u"artifactAselect")
            qCInfo(lcBuildRecord).noquote() << valueText(*reader.find(k.key));
        else if (k.key == u"weapon")
            weaponstatcontrol(work, QString(work.weapon)); // a copy: the call reassigns work.weapon
        else if (k.key == u"artifactBselect")
            artifactstatcontrol(work);
        else if (const auto piece = pieceOfSwitch(k.key)) {
            // The editor lets no more than these be on at once.
            if (const int on = recount(work, *piece); on > recordSubStatsOnAtMost())
                return failed(k.key.toString(), problem(QStringLiteral("%1 has %2 sub stats switched on: at most %3 are possible"),
                                             {pieceName(*piece), messageLiteral(formatInt(on)),
                                              messageLiteral(formatInt(recordSubStatsOnAtMost()))}));
        }
    }

    for (QStringView key : keyTables().optionalRead) {
        // False alone does not mean failure, since an absent optional key also gives it; error
        // tells the two apart.
        const bool stored = reader.read({key, key}, false);
        if (reader.error)
            return failed(reader.error->key, reader.error->problem);
        // A text input holds its own text beside the number, so a value for "kazuhaem" is also
        // written, formatted, to "kazuhaemcontroller". When the record has no value for the key,
        // number and text both stay as they were.
        if (stored && isTextInputKey(key)) {
            const auto ref = findField(key);
            setField<QString>(work, key.toString() + QStringLiteral("controller"), numberText(ref->get(work)));
        }
        if (key == u"bennetbasicatk") {
            const ordered_json *v = reader.find(key);
            qCInfo(lcBuildRecord).noquote() << (v ? valueText(*v) : QStringLiteral("null"));
        }
    }
    // Nothing can refuse the record from here on. The state is replaced before the callback runs,
    // so a theme switch that looks at s finds the new build.
    s = std::move(work);
    if (switchTheme)
        switchTheme(entry->color);
    return {};
}

SetBuildResult setbuild(MyHomePageState &s, const QString &text, int &themeId)
{
    // The callback runs only for an accepted record, so themeId keeps its old value after a
    // failure.
    return setbuild(s, text, [&themeId](int id) { themeId = id; });
}

QString notTextMessage()
{
    return QStringLiteral("The file is not a build record: it is not text");
}

QString unreadableFileMessage()
{
    return QStringLiteral("The file could not be read");
}

QString buildErrorText(const RecordProblem &why, const Translate &tr)
{
    // The prefix is a translation key of its own, trailing space included. Without a translator
    // both parts stay in English.
    return (tr ? tr(QStringLiteral("Error: ")) : QStringLiteral("Error: ")) + problemText(why, tr);
}

QString exportFileName(QStringView currentcharacter)
{
    // The export forms a path; the save dialog proposes its last part.
    const QString path = QStringLiteral("/") + currentcharacter.toString() + QStringLiteral(".txt");
    // The leading slash guarantees a match. A name that itself contains a slash is shortened to
    // what follows it: "a/b" gives "b.txt".
    return path.mid(path.lastIndexOf(u'/') + 1);
}

BuildFileExport exportBuildFile(const MyHomePageState &s)
{
    const BuildRecordText record = exportdata(s);
    // A failed export carries neither a file name nor bytes, only the error and its problem.
    if (!record.ok())
        return {{}, {}, record.error, record.problem};
    return {exportFileName(s.currentcharacter), record.text->toUtf8(), {}, {}};
}

std::optional<QString> decodeBuildFile(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes count as an error; otherwise the
    // decoder would hold it back and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only when its result is converted, so the QString must be made before
    // hasError() is asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

BuildApplyOutcome apply(MyHomePageState &s, const QString &text, const std::function<void(int)> &switchTheme)
{
    BuildApplyOutcome outcome;
    outcome.result = setbuild(s, text, switchTheme);
    outcome.kind = outcome.result.ok ? BuildApply::Applied : BuildApply::Failed;
    return outcome;
}

} // namespace

BuildApplyOutcome pastebuild(MyHomePageState &s, const std::optional<QString> &clipboardText,
                             const std::function<void(int)> &switchTheme)
{
    // Only text of zero length ends here, with the state and theme untouched. Text made of blanks
    // goes on to setbuild and is judged there.
    if (!clipboardText || clipboardText->isEmpty()) {
        qCInfo(lcBuildRecord) << "paste: the clipboard holds no text";
        return {};
    }
    BuildApplyOutcome outcome = apply(s, *clipboardText, switchTheme);
    if (outcome.kind == BuildApply::Failed)
        qCWarning(lcBuildRecord).noquote() << outcome.result.message;
    return outcome;
}

BuildApplyOutcome importbuildfile(MyHomePageState &s, const std::optional<QByteArray> &fileBytes,
                                  const std::function<void(int)> &switchTheme)
{
    // Without bytes there is nothing to import: the default outcome is returned and the state
    // stays as it is.
    if (!fileBytes)
        return {};
    const std::optional<QString> text = decodeBuildFile(*fileBytes);
    if (!text) {
        qCInfo(lcBuildRecord) << "import: the file is not valid UTF-8";
        return {BuildApply::Failed, failed({}, problem(notTextMessage()))};
    }
    // Checked before setbuild so that the message speaks of an empty file rather than of empty
    // text.
    if (text->trimmed().isEmpty())
        return {BuildApply::Failed, failed({}, problem(QStringLiteral("The file is empty: it holds no build record")))};
    return apply(s, *text, switchTheme);
}
