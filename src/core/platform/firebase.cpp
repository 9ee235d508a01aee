/*
 * Builds the Firebase options for a phone platform from environment variables, read anew on each
 * call, and throws for other platforms.
 */
#include "core/platform/firebase.h"

#include <QtGlobal>

namespace {
// An unset variable gives an empty text, not an error, so a missing setting passes through here
// unnoticed.
QString setting(const char *name)
{
    return qEnvironmentVariable(name);
}
} // namespace

FirebaseOptions DefaultFirebaseOptions::currentPlatform(Platform platform)
{
    switch (platform) {
    case Platform::Android:
        // Values are matched to the fields of FirebaseOptions by position, so their order must
        // follow the struct. The two iOS fields stay empty here.
        return {setting("LUMIVANE_FIREBASE_ANDROID_API_KEY"), setting("LUMIVANE_FIREBASE_ANDROID_APP_ID"),
                setting("LUMIVANE_FIREBASE_SENDER_ID"), setting("LUMIVANE_FIREBASE_PROJECT_ID"),
                setting("LUMIVANE_FIREBASE_STORAGE_BUCKET"), {}, {}};
    case Platform::IOS:
        return {setting("LUMIVANE_FIREBASE_IOS_API_KEY"), setting("LUMIVANE_FIREBASE_IOS_APP_ID"),
                setting("LUMIVANE_FIREBASE_SENDER_ID"), setting("LUMIVANE_FIREBASE_PROJECT_ID"),
                setting("LUMIVANE_FIREBASE_STORAGE_BUCKET"), setting("LUMIVANE_FIREBASE_IOS_CLIENT_ID"),
                setting("LUMIVANE_FIREBASE_IOS_BUNDLE_ID")};
    case Platform::MacOS:
        throw std::logic_error("DefaultFirebaseOptions have not been configured for macos.");
    default:
        throw std::logic_error("DefaultFirebaseOptions are not supported for this platform.");
    }
}
