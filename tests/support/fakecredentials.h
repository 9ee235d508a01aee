#pragma once
#include "core/platform/credentials.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

// An in-memory credential store that answers on a later turn of the event
// loop, as a keychain does. It can fail every read or write, and hold writes
// back until the test lets them finish.
class FakeCredentials : public CredentialStore {
public:
    void read(const QString &key, QObject *context, ReadDone done) override
    {
        log << QStringLiteral("read ") + key;
        ReadResult result;
        result.ok = readError.isEmpty();
        result.error = readError;
        if (result.ok && values.contains(key))
            result.value = values.value(key);
        QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
    }
    void write(const QString &key, const QString &value, QObject *context, WriteDone done) override
    {
        log << QStringLiteral("write ") + key;
        const QString error = writeError;
        auto finish = [this, key, value, error, done] {
            if (error.isEmpty())
                values.insert(key, value);
            done(error);
        };
        if (holdWrites)
            held.append([context, finish] { QMetaObject::invokeMethod(context, finish, Qt::QueuedConnection); });
        else
            QMetaObject::invokeMethod(context, finish, Qt::QueuedConnection);
    }
    // Lets the held writes answer (on the next turn of the event loop).
    void finishWrites()
    {
        const auto pending = std::exchange(held, {});
        for (const auto &f : pending)
            f();
    }

    QHash<QString, QString> values;
    QString readError;  // non-empty: every read fails with this
    QString writeError; // non-empty: every write fails with this
    bool holdWrites = false;
    QStringList log;

private:
    QList<std::function<void()>> held;
};
