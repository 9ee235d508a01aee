#pragma once
#include "core/platform/nativechannel.h"

// Desktops have no native counterpart: calls go nowhere.
class NoNativeChannel : public NativeChannel {
public:
    void invokeMethod(const QString &, const QString &, const QString &) override {}
};
