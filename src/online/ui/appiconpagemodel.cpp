/*
 * Builds the name and image list QML shows from AppIconMap, and passes a tapped icon's name to the
 * native side through the current PageController; without one, the tap does nothing.
 */
#include "appiconpagemodel.h"

#include "online/appwidget/appicon.h"
#include "pagecontroller.h"

#include <QVariantMap>

QVariantList AppIconPageModel::icons()
{
    QVariantList out;
    for (const AppIconEntry &entry : AppIconMap)
        out << QVariantMap{{QStringLiteral("name"), entry.name.toString()}, {QStringLiteral("image"), entry.image.toString()}};
    return out;
}

void AppIconPageModel::setLauncherIcon(const QString &iconName)
{
    if (PageController *page = PageController::instance())
        AppIcon::setLauncherIcon(page->platform(), page->nativeChannel(), iconName);
}
