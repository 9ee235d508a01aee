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
    // The fan-site links page: two outside sites, a picture of each, and the
    // wish counter's name.
    QString wikiUrl;
    QString wikiImageUrl;
    QString wishUrl;
    QString wishImageUrl;
    QString wishName;
};

const AppConfig &appConfig();
