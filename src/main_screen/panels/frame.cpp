/*
 * Computes the page's frame as plain data: cell sizes for a screen size, the ordered drawer rows,
 * the app bar text, and the locale behind a language row. Nothing here draws or changes state.
 * Each drawer row gets a key, often with a prefix such as "page:", "char:" or "lang:", and
 * drawerLocale takes such a key apart again, so the "lang:" written in drawerEntries and the one
 * tested there have to stay the same.
 */
#include "main_screen/panels/frame.h"

#include "core/config.h"
#include "core/data/roster.h"
#include "core/palette.h"
#include "core/state/state.h"

double cardheight(double screenHeight)
{
    // A screen of 1080 gives 880, while 1000 or less gives 800; the floor also covers a height of
    // 0.
    return screenHeight - 200 > 800 ? screenHeight - 200 : 800;
}

std::array<CellLayout, 5> layoutCells(double width, double height)
{
    // Out of twelve columns: from 1200 wide the first four cells share a row, from 992 two do, and
    // below that each takes a full row.
    const int span = width >= 1200 ? 3 : width >= 992 ? 6 : 12;
    // The fixed height starts strictly above 1200 while the span switches at 1200.
    const double fixed = width > 1200 ? cardheight(height) : -1;
    // The first cell keeps its fixed height at every width; at exactly 1200 it is the only one
    // that does.
    return {CellLayout{span, cardheight(height), QStringLiteral("#F3F8FF")},
            CellLayout{span, fixed, QStringLiteral("#F8F5FF")},
            CellLayout{span, fixed, QStringLiteral("#F5FBF5")},
            CellLayout{span, fixed, swatchColor(Swatch::Red, 50)},
            CellLayout{12, -1, QStringLiteral("#FAFAFA")}};
}

std::vector<DrawerEntry> drawerEntries(const MyHomePageState &state, const Translations &tr, Platform platform)
{
    std::vector<DrawerEntry> out;
    // A null entry leaves the header with an empty subtitle and icon, but it still gets a title.
    const RosterEntry *current = rosterEntry(state.currentcharacter);
    out.push_back({QStringLiteral("header"), DrawerKind::Header, tr.tr(state.currentcharacter),
                   current ? current->en.toString() : QString(), false, current ? current->iconimage.toString() : QString(), {}});

    DrawerEntry website{QStringLiteral("website"), DrawerKind::Website, tr.tr(QStringLiteral("Official Website")), {}, false, {},
                        QStringLiteral("public")};
    // Nothing is said of the version before the check has ended.
    if (state.versionchecking) {
        website.subtitle = tr.tr(QStringLiteral("Checking for a newer version…"));
    } else if (state.updateavailable) {
        website.subtitle = tr.tr(QStringLiteral("New version ")) + state.serverversion
            + tr.tr(QStringLiteral(" is available,please update"));
        // The alert is raised in this branch only, so a failed check stays an ordinary subtitle.
        website.subtitleAlert = true;
    } else if (state.versioncheckfailed) {
        website.subtitle = tr.tr(QStringLiteral("Could not check for a newer version"));
    } else {
        website.subtitle = tr.tr(QStringLiteral("This is the latest version"));
    }
    out.push_back(website);

    // The translated text doubles as the language test: the row appears only when the translation
    // equals this string, so rewording it in the table drops the row unless both change.
    if (tr.tr(QStringLiteral("Recommended Video")) == QStringLiteral("推荐视频&专栏"))
        out.push_back({QStringLiteral("page:VideoPage"), DrawerKind::Page, tr.tr(QStringLiteral("Recommended Video")), {}, false, {},
                       QStringLiteral("video_library")});
    out.push_back({QStringLiteral("page:RevudAvidPage"), DrawerKind::Page, tr.tr(QStringLiteral("Revud Avid")), {}, false, {},
                   QStringLiteral("collections_bookmark")});
    out.push_back({QStringLiteral("page:WebsitePage"), DrawerKind::Page, tr.tr(QStringLiteral("Veyra toolbox")), {}, false, {},
                   QStringLiteral("handyman")});

    out.push_back({QStringLiteral("section:character"), DrawerKind::Section, tr.tr(QStringLiteral("character")), {}, false, {}, {}});
    for (const RosterEntry &entry : CharacterRoster)
        out.push_back({QStringLiteral("char:") + entry.key.toString(), DrawerKind::Character, tr.tr(entry.key.toString()), {}, false, entry.iconimage.toString(), {}});

    out.push_back({QStringLiteral("section:languages"), DrawerKind::Section, tr.tr(QStringLiteral("Languages")), {}, false, {}, {}});
    out.push_back({QStringLiteral("lang:en"), DrawerKind::Language, QStringLiteral("English"), {}, false, {}, QStringLiteral("translate")});
    out.push_back({QStringLiteral("lang:zh_CN"), DrawerKind::Language, QStringLiteral("简体中文"), {}, false, {}, QStringLiteral("translate")});
    out.push_back({QStringLiteral("lang:ja"), DrawerKind::Language, QStringLiteral("日本語"), {}, false, {}, QStringLiteral("translate")});

    out.push_back({QStringLiteral("section:settings"), DrawerKind::Section, tr.tr(QStringLiteral("Settings")), {}, false, {}, {}});
    if (platform == Platform::IOS) {
        out.push_back({QStringLiteral("page:AppIconPage"), DrawerKind::Page, tr.tr(QStringLiteral("App Icon")), {}, false, {},
                       QStringLiteral("apps")});
        out.push_back({QStringLiteral("page:AppWidgetPage"), DrawerKind::Page, tr.tr(QStringLiteral("Setup Widget")), {}, false, {},
                       QStringLiteral("widgets")});
    }
    return out;
}

QString appBarVersionText(const MyHomePageState &state, const Translations &tr, const QString &version)
{
    return QStringLiteral("ver ") + tr.tr(state.currentcharacter) + version;
}

QString drawerLocale(const QString &entryKey)
{
    if (!entryKey.startsWith(QLatin1String("lang:")))
        return {};
    // Skips the five characters of "lang:", so "lang:zh_CN" gives "zh_CN".
    return entryKey.mid(5);
}
