#pragma once
#include <QString>

// Settings of the build: addresses and version from CMake cache values, each
// overridable by an environment variable; the access token only from the
// environment, so it never sits in the source or the binary.
struct AppConfig {
    QString serverUrl;
    QString websiteUrl;
    QString showcaseUrl;
    QString version;
    QString accessToken;
};

const AppConfig &appConfig();
