/*
 * Hands a URL to the desktop only when isWebUrl accepts it, so canOpen and open apply the same
 * rule.
 */
#pragma once
#include "core/platform/urlopener.h"

#include <QDesktopServices>

class DesktopUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl &url) const override { return isWebUrl(url); }
    bool open(const QUrl &url) override { return isWebUrl(url) && QDesktopServices::openUrl(url); }
};
