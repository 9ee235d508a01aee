#pragma once
#include "core/platform/platform.h"

#include <QString>
#include <stdexcept>

// Options of the Firebase default app, one set per phone platform; all values
// are settings of the build (environment), never part of the source.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosClientId;
    QString iosBundleId;
};

struct DefaultFirebaseOptions {
    // Throws std::logic_error on platforms that have no options.
    static FirebaseOptions currentPlatform(Platform platform);
};

// The only Firebase service used: initialising the default app. Phones only.
class FirebaseCore {
public:
    virtual ~FirebaseCore() = default;
    virtual void initializeApp(const FirebaseOptions &options) = 0;
};
