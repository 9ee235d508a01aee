/*
 * Settles the platform at compile time from Qt's target macros; any target not listed counts as
 * Linux.
 */
#include "core/platform/platform.h"

#include <QtGlobal>

Platform hostPlatform()
{
#if defined(Q_OS_ANDROID)
    return Platform::Android;
#elif defined(Q_OS_IOS)
    return Platform::IOS;
#elif defined(Q_OS_WIN)
    return Platform::Windows;
#elif defined(Q_OS_MACOS)
    return Platform::MacOS;
#else
    return Platform::Linux;
#endif
}
