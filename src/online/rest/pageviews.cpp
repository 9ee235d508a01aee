/*
 * Turns build and video entries, page numbers and failed requests into the texts, image names and
 * sizes a page shows. The functions keep no state of their own; build cards also draw on the
 * roster and the image maps. Most missing optional fields become empty text, but a build whose
 * character or pictures cannot be found gives no card at all.
 */
#include "online/rest/pageviews.h"
#include "online/rest/restclient.h"

#include "core/data/roster.h"
#include "core/palette.h"
#include "core/theme/themetable.h"
#include "equipment/pickers/imagemaps.h"

#include <cmath>

std::optional<BuildCardView> buildCardView(const DBuild &build)
{
    // The look-ups, in this order; any miss hides the card.
    const RosterEntry *roster = build.character ? rosterEntry(*build.character) : nullptr;
    if (!roster)
        return std::nullopt;
    // An absent field and a name without an image both end as an empty optional, so one test
    // covers the two.
    const std::optional<QString> setA = build.artifactAselect ? artifactSetImage(*build.artifactAselect) : std::nullopt;
    if (!setA)
        return std::nullopt;
    const std::optional<QString> setB = build.artifactBselect ? artifactSetImage(*build.artifactBselect) : std::nullopt;
    if (!setB)
        return std::nullopt;
    const std::optional<QString> weapon = build.weapon ? weaponImage(*build.weapon) : std::nullopt;
    if (!weapon)
        return std::nullopt;

    BuildCardView v;
    v.id = build.id;
    // Without a constellation count the text is just "C"; the refinement below works the same way
    // with "R".
    v.consText = QStringLiteral("C") + (build.cons ? QString::number(*build.cons) : QString());
    v.numberText = QStringLiteral("#") + build.id;
    v.splashImage = roster->splashimage.toString();
    // The card's title bar and buttons carry white text on this colour.
    v.accentColor = readableShade(roster->tcolor);
    v.weaponImage = *weapon;
    v.refinementText = QStringLiteral("R") + (build.weaponref ? QString::number(*build.weaponref) : QString());
    v.setAImage = *setA;
    v.setBImage = *setB;
    v.title = build.cntitle.value_or(QString());
    v.info = build.cninfo.value_or(QString());
    v.official = build.isofficial.value_or(false);
    v.buildinfo = build.buildinfo.value_or(QString());
    return v;
}

PagingRow pagingRow(int page, int count)
{
    // The two flags say whether there is a page before and a page after: page 1 of 3 gives "1/3",
    // false, true.
    return {QString::number(page) + u'/' + QString::number(count), page != 1, page != count};
}

VideoGrid videoGrid(double width)
{
    VideoGrid g;
    // n cards of 320 with a gap of 1 around each need 321 * n + 1. A width of 1000 gives 999 / 321
    // = 3.11, so 3 columns.
    const int n = int(std::floor((width - 1) / 321));
    if (n < 1) {
        // Too narrow for one 320 card: one card across, with the 1 gaps.
        g.columns = 1;
        // Takes off the gap on each side; a width under 2 gives 0 and not a negative size.
        g.cardWidth = std::max(0.0, width - 2);
        g.gap = 1;
        return g;
    }
    // The spare width is shared between cards and gaps at 320 to 1, so the row fills the width
    // exactly. At 1000, 36 is left over: each of 3 cards becomes about 331.96 and each of 4 gaps
    // about 1.03.
    const double left = width - (321.0 * n + 1);
    g.columns = n;
    g.cardWidth = 320 + (320.0 / 321.0) * left / n;
    g.gap = 1 + left / (321.0 * (n + 1));
    return g;
}

VideoCardView videoCardView(const DVideo &video)
{
    VideoCardView v;
    v.image = video.videoimagelink.value_or(QString());
    v.title = video.title.value_or(QString());
    v.user = video.user.value_or(QString());
    v.videolink = video.videolink.value_or(QString());
    v.hasBuild = video.buildlink.has_value();
    v.buildlink = video.buildlink.value_or(QString());
    // A description shows only beside a build link; the text itself is filled in either way.
    v.showDescription = v.hasBuild && video.description.has_value();
    v.description = video.description.value_or(QString());
    return v;
}

// Status 0 means that no reply came. A 200 arrives here when the reply came but its content could
// not be used, so showing the number would not help.
ListFailureView listFailureView(int status, const std::function<QString(const QString &)> &tr)
{
    ListFailureView v;
    v.heading = tr(QStringLiteral("The list could not be loaded"));
    if (status == 0)
        v.detail = tr(noReplyText(NoReply::Unreachable));
    else if (status == 200)
        v.detail = tr(QStringLiteral("The server's reply could not be read"));
    else
        v.detail = tr(QStringLiteral("Failed to get ")) + QString::number(status);
    v.retry = tr(QStringLiteral("Try again"));
    return v;
}

QVariantMap listFailureMap(std::optional<int> failedStatus, const std::function<QString(const QString &)> &tr)
{
    // Tests whether a status is present, not its value, so a status of 0 still counts as a
    // failure. Without one the map holds "failed" alone, and a reader must check that before the
    // other entries.
    if (!failedStatus)
        return {{QStringLiteral("failed"), false}};
    const ListFailureView v = listFailureView(*failedStatus, tr);
    return {{QStringLiteral("failed"), true},
            {QStringLiteral("heading"), v.heading},
            {QStringLiteral("detail"), v.detail},
            {QStringLiteral("retry"), v.retry}};
}
