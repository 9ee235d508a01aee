/*
 * Gives QML the wiki and wish settings from the app config, opens links through the page
 * controller and works out a picture's width.
 */
#include "websitelinks.h"

#include "core/config.h"
#include "pagecontroller.h"

#include <algorithm>

QString WebsiteLinks::wikiUrl() const { return appConfig().wikiUrl; }
QString WebsiteLinks::wikiImageUrl() const { return appConfig().wikiImageUrl; }
QString WebsiteLinks::wishUrl() const { return appConfig().wishUrl; }
QString WebsiteLinks::wishImageUrl() const { return appConfig().wishImageUrl; }
QString WebsiteLinks::wishName() const { return appConfig().wishName; }

void WebsiteLinks::open(const QString &address)
{
    if (PageController *page = PageController::instance())
        page->openLink(QUrl(address));
}

double WebsiteLinks::pictureWidth(int tab, double windowHeight, double panelWidth)
{
    const double wanted = tab == 0 ? windowHeight - 100 : windowHeight / 2;
    // On tab 0 a height of 700 wants 600, cut to 500 in a panel that wide. The inner max keeps the
    // upper bound from going below zero, which std::clamp does not allow.
    return std::clamp(wanted, 0.0, std::max(0.0, panelWidth));
}
