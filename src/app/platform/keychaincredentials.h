#pragma once
#include "core/platform/credentials.h"

// The platform's keychain through QtKeychain (the Secret Service on Linux,
// Keychain on Apple systems, the Credential Manager on Windows). Its plain-text
// fallback stays off: without a keychain, reads and writes fail.
class KeychainCredentials : public CredentialStore {
public:
    explicit KeychainCredentials(QString service = QStringLiteral("Lumivane"));
    void read(const QString &key, QObject *context, ReadDone done) override;
    void write(const QString &key, const QString &value, QObject *context, WriteDone done) override;

private:
    QString m_service;
};
