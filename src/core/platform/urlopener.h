#pragma once
#include <QUrl>

// Opens addresses in the system browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool canOpen(const QUrl &url) const = 0;
    // False when nothing could be started to show the address.
    virtual bool open(const QUrl &url) = 0;
};

// Only web addresses leave the app: one with no host ("https://") would
// have the browser guess where to go.
inline bool isWebUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}
