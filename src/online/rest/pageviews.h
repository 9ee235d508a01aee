#pragma once
#include "online/rest/serverlists.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// What the online pages show, decided without a window.

// A build card. Nothing when the character, either set or the weapon has no
// picture: such a build takes no room in its row.
struct BuildCardView {
    QString id;
    QString consText;       // "C2"
    QString numberText;     // "#57"
    QString splashImage;    // asset path
    QString accentColor;    // "#RRGGBB"
    QString weaponImage;    // asset path
    QString refinementText; // "R1"
    QString setAImage;
    QString setBImage;
    QString title;          // verified form: empty when absent
    QString info;           // verified form: empty when absent
    bool official = false;  // only when the server says exactly true
    QString buildinfo;      // the record as the server gave it
};
std::optional<BuildCardView> buildCardView(const DBuild &build);

// A paging row: "2/7", previous unless on page 1, next unless page == count.
struct PagingRow {
    QString label;
    bool previousEnabled = false;
    bool nextEnabled = false;
};
PagingRow pagingRow(int page, int count);

// The video grid: cells of a desired 320 wide with at least 1 between them.
struct VideoGrid {
    int columns = 1;
    double cardWidth = 320;
    double gap = 1; // before each card and after the last
};
VideoGrid videoGrid(double width);

// A video card. A build link that is there, even empty, brings "Open Build";
// the description shows only with it.
struct VideoCardView {
    QString image;
    QString title;
    QString user;
    QString videolink;
    bool hasBuild = false;
    QString buildlink;
    bool showDescription = false;
    QString description;
};
VideoCardView videoCardView(const DVideo &video);

// A list whose request failed: the section says so, says why, and offers
// another try. `status` is the reply's: 0 when none came (refused, no
// network), 200 when the reply came but could not be read, any other the
// code the server answered.
struct ListFailureView {
    QString heading; // the list could not be loaded
    QString detail;  // "Failed to get 503", or no server, or an unreadable reply
    QString retry;   // the button's label
};
ListFailureView listFailureView(int status, const std::function<QString(const QString &)> &tr);
// For QML: {failed: false} while nothing failed, else {failed: true, heading,
// detail, retry}.
QVariantMap listFailureMap(std::optional<int> failedStatus, const std::function<QString(const QString &)> &tr);
