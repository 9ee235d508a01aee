#pragma once
#include "core/platform/urlopener.h"

#include <QDesktopServices>

class DesktopUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl &url) const override { return isWebUrl(url); }
    void open(const QUrl &url) override
    {
        if (isWebUrl(url))
            QDesktopServices::openUrl(url);
    }
};
