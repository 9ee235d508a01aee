#pragma once
#include "core/platform/nativechannel.h"

#include <QList>
#include <QStringList>

// Records every native call as {channel, method, argument}.
class RecordingChannel : public NativeChannel {
public:
    void invokeMethod(const QString &channel, const QString &method, const QString &argument) override
    {
        calls.append({channel, method, argument});
    }
    QList<QStringList> calls;
};
