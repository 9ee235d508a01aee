#pragma once
#include "core/platform/firebase.h"

#include <QLoggingCategory>

// There is no Firebase SDK on desktops; on phones a native build replaces this.
class NoFirebase : public FirebaseCore {
public:
    void initializeApp(const FirebaseOptions &) override {}
};
