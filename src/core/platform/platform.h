#pragma once
#include <QString>

// The platform is one injectable value so tests can take the phone paths.
enum class Platform { Android, IOS, Windows, Linux, MacOS };

Platform hostPlatform();
inline bool isPhone(Platform p) { return p == Platform::Android || p == Platform::IOS; }
