#pragma once
#include "core/platform/platform.h"

#include <QString>
#include <QStringView>
#include <array>

class NativeChannel;

// The launcher icons the app can take on iOS, in grid order: the name the
// native side receives and the picture shown.
struct AppIconEntry {
    QStringView name;
    QStringView image;
};

inline constexpr std::array<AppIconEntry, 3> AppIconMap{{
    {u"icon1", u"images/appicon/icon1.png"},
    {u"icon2", u"images/appicon/icon2.png"},
    {u"icon3", u"images/appicon/icon3.png"},
}};

inline const QString kAppIconChannel = QStringLiteral("appIconChannel");

namespace AppIcon {
// Asks the native side to make the named icon the home-screen icon; nothing
// off iOS. The answer is neither awaited nor read.
void setLauncherIcon(Platform platform, NativeChannel *channel, const QString &iconName);
}
