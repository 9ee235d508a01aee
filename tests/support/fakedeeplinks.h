#pragma once
#include "core/platform/deeplinks.h"

#include <QTimer>

// Answers the launch-link question on the next turn of the event loop, as a
// platform would; tests emit stream links and errors themselves.
class FakeDeepLinks : public DeepLinkSource {
public:
    void requestInitialLink() override
    {
        ++asked;
        QTimer::singleShot(0, this, [this] {
            if (!failure.isEmpty())
                emit initialLinkFailed(failure);
            else
                emit initialLinkReady(initialLink);
        });
    }
    QString initialLink; // null: launched without a link
    QString failure;     // non-empty: the question fails with this
    int asked = 0;
};
