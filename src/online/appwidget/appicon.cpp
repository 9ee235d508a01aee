/*
 * Asks the native side to change the launcher icon; elsewhere than iOS, or without a channel,
 * nothing happens.
 */
#include "online/appwidget/appicon.h"

#include "core/platform/nativechannel.h"

void AppIcon::setLauncherIcon(Platform platform, NativeChannel *channel, const QString &iconName)
{
    if (platform != Platform::IOS || !channel)
        return;
    channel->invokeMethod(kAppIconChannel, QStringLiteral("changeIcon"), iconName);
}
