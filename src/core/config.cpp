/*
 * Builds the application's settings once, on the first call of appConfig, and hands out the same
 * constant object afterwards. Environment variables must therefore be set before that first call;
 * later changes have no effect.
 */
#include "core/config.h"

#include <QtGlobal>

namespace {
// A variable set to empty text counts as unset, so it cannot blank out a built-in value.
QString setting(const char *env, const char *builtIn)
{
    const QString v = qEnvironmentVariable(env);
    return v.isEmpty() ? QString::fromUtf8(builtIn) : v;
}
} // namespace

const AppConfig &appConfig()
{
    // The initialisers are matched to AppConfig's fields by position, so both lists must keep the
    // same order.
    static const AppConfig config{
        setting("LUMIVANE_SERVER_URL", LUMIVANE_SERVER_URL),
        setting("LUMIVANE_WEBSITE_URL", LUMIVANE_WEBSITE_URL),
        setting("LUMIVANE_SHOWCASE_URL", LUMIVANE_SHOWCASE_URL),
        setting("LUMIVANE_VERSION", LUMIVANE_VERSION),
        qEnvironmentVariable("LUMIVANE_ACCESS_TOKEN"),
        setting("LUMIVANE_WIKI_URL", LUMIVANE_WIKI_URL),
        setting("LUMIVANE_WIKI_IMAGE_URL", LUMIVANE_WIKI_IMAGE_URL),
        setting("LUMIVANE_WISH_URL", LUMIVANE_WISH_URL),
        setting("LUMIVANE_WISH_IMAGE_URL", LUMIVANE_WISH_IMAGE_URL),
        setting("LUMIVANE_WISH_NAME", LUMIVANE_WISH_NAME),
    };
    return config;
}
