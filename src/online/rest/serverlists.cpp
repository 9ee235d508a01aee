/*
 * Builds the paths for build and video lists and turns the replies into typed pages. A reply
 * passes through envelope, which decodes and checks it, then through pageCountOf, readItems or
 * both, with readBuild or readVideo making each row. These helpers report trouble by throwing
 * ReadError, and the three public readers catch it and hand it on as the page's error text. A page
 * is all or nothing: one item that can't be read empties the whole list.
 */
#include "online/rest/serverlists.h"

#include "online/rest/jsontext.h"

#include <QLoggingCategory>
#include <limits>

Q_LOGGING_CATEGORY(lcLists, "lumivane")

using Json = nlohmann::ordered_json;

namespace {
// %3A is the colon of "updatedAt:desc", already percent-encoded.
const QString kBuilds = QStringLiteral("/api/dbuilds?populate=*&sort[0]=updatedAt%3Adesc");
// The 24 repeats kServerPageSize from the header, so the two must change together.
const QString kPageSize = QStringLiteral("&pagination[pageSize]=24");

// Carries the message that becomes ServerPage::error; it is caught inside the public readers and
// does not reach their callers.
struct ReadError {
    QString message;
};

// A whole number written without fraction or exponent, within int.
std::optional<int> readInt(const Json &v, const char *key)
{
    // A null counts as missing, not as an error.
    if (v.is_null())
        return std::nullopt;
    if (v.is_number_integer()) {
        // The parser stores non-negative numbers as unsigned and negative ones as signed, so each
        // is compared in its own type before narrowing. 3000000000 fits the unsigned 64 bits but
        // not an int, and falls through to the throw; -5 takes the other branch.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<int>::max()))
                return int(u);
        } else {
            const auto i = v.get<std::int64_t>();
            if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
                return int(i);
        }
    }
    // Reached by a wrong type and by a number out of range alike: "3", 3.0 and 3000000000 all end
    // here.
    throw ReadError{QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(key))};
}

std::optional<int> intAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : readInt(*it, key);
}

// Missing and null give nothing, while an empty string is kept as a present value. Any other type
// fails the page.
std::optional<QString> textAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw ReadError{QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key))};
    return QString::fromStdString(it->get<std::string>());
}

// Strict: 1 or "true" is an error, not true.
std::optional<bool> boolAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw ReadError{QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(key))};
    return it->get<bool>();
}

// The result points into `item` and lives only as long as it does.
const Json &attributesOf(const Json &item)
{
    const auto it = item.find("attributes");
    if (it == item.end() || !it->is_object())
        throw ReadError{QStringLiteral("item has no \"attributes\"")};
    return *it;
}

// A build is JSON inside JSON: "buildinfo" is a string whose text is decoded a second time, and
// the equipment fields come from that inner record.
DBuild readBuild(const Json &item)
{
    const Json &attributes = attributesOf(item);
    const std::optional<QString> buildinfo = textAt(attributes, "buildinfo");
    if (!buildinfo)
        throw ReadError{QStringLiteral("item has no \"buildinfo\"")};
    QString parseError;
    const std::optional<Json> record = parseJson(buildinfo->toUtf8(), &parseError);
    if (!record)
        throw ReadError{QStringLiteral("\"buildinfo\" is not JSON: ") + parseError};
    if (!record->is_object())
        throw ReadError{QStringLiteral("\"buildinfo\" is not a JSON object")};
    DBuild b;
    const auto id = item.find("id");
    // Kept as text, so a number or a string is equally acceptable as id.
    b.id = id == item.end() ? QStringLiteral("null") : jsonTextForm(*id);
    b.character = textAt(attributes, "character");
    b.cons = intAt(*record, "Constellation");
    b.weapon = textAt(*record, "weapon");
    b.weaponref = intAt(*record, "weaponref");
    b.artifactAselect = textAt(*record, "artifactAselect");
    b.artifactBselect = textAt(*record, "artifactBselect");
    b.buildinfo = buildinfo;
    b.isofficial = boolAt(attributes, "official");
    b.cntitle = textAt(attributes, "CNtitle");
    b.cninfo = textAt(attributes, "CNinfo");
    return b;
}

DVideo readVideo(const Json &item)
{
    const Json &a = attributesOf(item);
    DVideo v;
    v.id = intAt(a, "id");
    v.title = textAt(a, "title");
    v.user = textAt(a, "user");
    v.videolink = textAt(a, "videolink");
    v.videoimagelink = textAt(a, "videoimagelink");
    v.buildlink = textAt(a, "dbuildlink");
    v.description = textAt(a, "description");
    return v;
}

// Decodes the body (before the status is looked at), then checks the status.
Json envelope(int status, const QByteArray &body)
{
    // Because decoding comes first, a 503 with an HTML body reports the parse error, while a 503
    // with a JSON body reports "Failed to load".
    QString error;
    std::optional<Json> doc = parseJson(body, &error);
    if (!doc)
        throw ReadError{error};
    if (status != 200)
        throw ReadError{QStringLiteral("Failed to load")};
    // The lookups that follow rely on an object at the top.
    if (!doc->is_object())
        throw ReadError{QStringLiteral("reply is not a JSON object")};
    return std::move(*doc);
}

// "meta" > "pagination" must be there; a missing "pageCount" gives nothing.
std::optional<int> pageCountOf(const Json &doc)
{
    const auto meta = doc.find("meta");
    if (meta == doc.end() || !meta->is_object())
        throw ReadError{QStringLiteral("reply has no \"meta\"")};
    const auto pagination = meta->find("pagination");
    if (pagination == meta->end() || !pagination->is_object())
        throw ReadError{QStringLiteral("reply has no \"meta\" > \"pagination\"")};
    return intAt(*pagination, "pageCount");
}

// Appends rows in the server's order. A throw midway leaves the earlier rows in `page`, so callers
// clear them.
template <class T, class Read> void readItems(const Json &doc, ServerPage<T> &page, Read read)
{
    const auto data = doc.find("data");
    if (data == doc.end() || !data->is_array())
        throw ReadError{QStringLiteral("reply has no \"data\" list")};
    for (const Json &item : *data) {
        qCInfo(lcLists).noquote() << QString::fromStdString(item.dump());
        if (!item.is_object())
            throw ReadError{QStringLiteral("an item is not an object")};
        page.items.append(read(item));
    }
}
} // namespace

QString buildListPath(bool verified, int page, const QString &character)
{
    const QString pageText = QStringLiteral("&pagination[page]=") + QString::number(page);
    // "ALL" drops the filter. A verified request for page 2 of "ALL" adds
    // filters[verified][$eq]=true, then page 2, then the page size.
    const QString characterClause =
        character == QLatin1String("ALL") ? QString() : QStringLiteral("&filters[character][$eq]=") + character;
    if (!verified)
        return kBuilds + pageText + kPageSize + characterClause;
    return kBuilds + characterClause + QStringLiteral("&filters[verified][$eq]=true") + pageText + kPageSize;
}

QString videoListPath(int page)
{
    return QStringLiteral("/api/d-videos?populate=*&sort[0]=updatedAt%3Adesc&pagination[page]=") + QString::number(page)
        + kPageSize;
}

// Asks with the same page size as videoListPath; with another size the count would not match the
// pages that function requests.
QString videoCountPath()
{
    return QStringLiteral("/api/d-videos?populate=*") + kPageSize;
}

ServerPage<DBuild> readBuildPage(int status, const QByteArray &body)
{
    ServerPage<DBuild> page;
    try {
        const Json doc = envelope(status, body);
        page.pageCount = pageCountOf(doc);
        readItems(doc, page, readBuild);
    } catch (const ReadError &e) {
        page.items.clear();
        page.error = e.message;
    }
    return page;
}

ServerPage<DVideo> readVideoPage(int status, const QByteArray &body)
{
    ServerPage<DVideo> page;
    try {
        // The decoded document is a temporary that lasts until readItems returns, which is enough
        // because the rows hold their own copies.
        readItems(envelope(status, body), page, readVideo);
    } catch (const ReadError &e) {
        page.items.clear();
        page.error = e.message;
    }
    return page;
}

ServerPage<DVideo> readVideoCount(int status, const QByteArray &body)
{
    ServerPage<DVideo> page;
    try {
        const Json doc = envelope(status, body);
        page.pageCount = pageCountOf(doc);
        // A reply without a count is not an error: it logs "null" and leaves pageCount empty.
        qCInfo(lcLists) << (page.pageCount ? QString::number(*page.pageCount) : QStringLiteral("null"));
    } catch (const ReadError &e) {
        page.error = e.message;
    }
    return page;
}
