#include "icons.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIcons)
Q_LOGGING_CATEGORY(lcIcons, "lumivane")

// Code points from the font's own name list (its scss variables).
const std::array<IconName, kIconCount> IconNames{{
    // App bar, drawer and the floating button.
    {u"menu", 0xe5d2, false},
    {u"arrow_back", 0xe5c4, true},
    {u"public", 0xe80b, false},
    {u"video_library", 0xe04a, false},
    {u"collections_bookmark", 0xe431, false},
    {u"handyman", 0xf10b, false},
    {u"translate", 0xe8e2, false},
    {u"apps", 0xe5c3, false},
    {u"widgets", 0xe1bd, false},
    {u"insights", 0xf092, false},
    // A selected filter chip's check mark: the text fonts draw U+2713
    // differently per language, the icon font the same everywhere.
    {u"check", 0xe5ca, false},
    // The sub-stat editor's step buttons, for the same reason (U+25C0 and
    // U+25B6 shrink to specks in the Chinese and Japanese fonts).
    {u"arrow_left", 0xe5de, true},
    {u"arrow_right", 0xe5df, true},
    // Build actions.
    {u"file_open", 0xeaf3, false},
    {u"save_alt", 0xe171, false},
    {u"share", 0xe80d, false},
    {u"badge", 0xea67, false},
    {u"content_paste", 0xe14f, false},
    // Online pages and dialogs.
    {u"link", 0xe157, false},
    {u"content_copy", 0xe14d, false},
    {u"chevron_left", 0xe5cb, true},
    {u"chevron_right", 0xe5cc, true},
    {u"expand_more", 0xe5cf, false},
    {u"settings", 0xe8b8, false},
    {u"settings_applications", 0xe8b9, false},
    {u"help", 0xe887, false},
    {u"verified", 0xef76, false},
    {u"open_in_new", 0xe89e, false},
    // A list that could not be loaded, and its button to ask again.
    {u"cloud_off", 0xe2c1, false},
    {u"refresh", 0xe5d5, false},
    // The snack bar's close mark: the text fonts draw U+00D7 at 6 to 8 px.
    {u"close", 0xe5cd, false},
}};

const IconName *iconName(QStringView name)
{
    for (const IconName &icon : IconNames)
        if (icon.name == name)
            return &icon;
    return nullptr;
}

Icons *Icons::create(QQmlEngine *, QJSEngine *)
{
    // Stateless: one instance serves every engine and is never the engine's to delete.
    static Icons *instance = [] {
        auto *icons = new Icons;
        QJSEngine::setObjectOwnership(icons, QJSEngine::CppOwnership);
        return icons;
    }();
    return instance;
}

QString Icons::family()
{
    static const QString loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontPath));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            qCWarning(lcIcons) << "icon font could not be loaded from" << kIconFontPath;
            return QString();
        }
        return families.first();
    }();
    return loaded;
}

QString Icons::glyph(const QString &name) const
{
    if (const IconName *icon = iconName(name))
        return QString(QChar(icon->codepoint));
    qCWarning(lcIcons) << "unknown icon name" << name;
    return {};
}

bool Icons::directional(const QString &name) const
{
    const IconName *icon = iconName(name);
    return icon && icon->directional;
}
