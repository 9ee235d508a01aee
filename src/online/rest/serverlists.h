#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The REST server's lists: shared builds and recommended videos, 24 a page,
// newest update first, in the envelope {"data": [...], "meta": {"pagination":
// {"pageCount": n}}}.

inline constexpr int kServerPageSize = 24;

// One shared build. Every field but `id` is empty when its key is missing or
// null; `cons`, `weapon`, `weaponref` and the two sets come from the decoded
// record, the rest from the item's attributes.
struct DBuild {
    QString id; // the item's id in text form ("null" when it has none)
    std::optional<QString> character;
    std::optional<int> cons;
    std::optional<QString> weapon;
    std::optional<int> weaponref;
    std::optional<QString> artifactAselect;
    std::optional<QString> artifactBselect;
    std::optional<QString> buildinfo;
    std::optional<bool> isofficial;
    std::optional<QString> cntitle;
    std::optional<QString> cninfo;
};

// One recommended video, all from the item's attributes.
struct DVideo {
    std::optional<int> id;
    std::optional<QString> title;
    std::optional<QString> user;
    std::optional<QString> videolink;
    std::optional<QString> videoimagelink;
    std::optional<QString> buildlink; // "dbuildlink"
    std::optional<QString> description;
};

// Path and query of a build list request: all builds or only verified ones,
// for "ALL" or one character key.
QString buildListPath(bool verified, int page, const QString &character);
QString videoListPath(int page);
// Only the page count of this reply is used.
QString videoCountPath();

// A page as read. `pageCount` is read before the items, so a page whose items
// fail still reports the count it carried; it is empty when the reply failed
// before it or carried none. `error` is empty when the page was read whole.
template <class T> struct ServerPage {
    QList<T> items;
    std::optional<int> pageCount;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
ServerPage<DBuild> readBuildPage(int status, const QByteArray &body);
// A video list: the page count is not read.
ServerPage<DVideo> readVideoPage(int status, const QByteArray &body);
// A video count reply: only the page count (items are not read).
ServerPage<DVideo> readVideoCount(int status, const QByteArray &body);
