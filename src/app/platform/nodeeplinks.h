#pragma once
#include "core/platform/deeplinks.h"

// Desktops have no deep links: the launch link is never answered and the
// stream stays silent (the listener only asks on iOS anyway).
class NoDeepLinks : public DeepLinkSource {
public:
    using DeepLinkSource::DeepLinkSource;
    void requestInitialLink() override {}
};
