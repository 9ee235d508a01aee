#pragma once
#include <QString>

// The app's native counterparts on iOS, reached over named method channels.
// Each call carries one bare text argument; nobody waits for or reads the
// answer. Desktops have no counterpart and their implementation does nothing.
class NativeChannel {
public:
    virtual ~NativeChannel() = default;
    virtual void invokeMethod(const QString &channel, const QString &method, const QString &argument) = 0;
};
