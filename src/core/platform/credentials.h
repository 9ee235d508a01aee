#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The platform's protected credential store (a keychain): text values under
// text keys, read and written asynchronously. A value here never goes to the
// console, a log or the preference store.
class CredentialStore {
public:
    struct ReadResult {
        bool ok = false;               // false: the store could not be opened or read
        std::optional<QString> value;  // nothing stored under the key (when ok)
        QString error;                 // why it failed; never holds the value
    };
    using ReadDone = std::function<void(const ReadResult &)>;
    // An empty error means the write succeeded.
    using WriteDone = std::function<void(const QString &error)>;

    virtual ~CredentialStore() = default;
    // The answer comes later, on the event loop, and only while context lives.
    virtual void read(const QString &key, QObject *context, ReadDone done) = 0;
    virtual void write(const QString &key, const QString &value, QObject *context, WriteDone done) = 0;
};
