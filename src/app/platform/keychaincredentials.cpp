/*
 * Reads and writes secrets with asynchronous QtKeychain jobs: each call starts one job and returns
 * at once, and the outcome reaches the callback later. The connection is bound to the context
 * object, so a context destroyed first means the callback never runs.
 */
#include "keychaincredentials.h"

#include <qt6keychain/keychain.h>

KeychainCredentials::KeychainCredentials(QString service) : m_service(std::move(service)) {}

void KeychainCredentials::read(const QString &key, QObject *context, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    // The job deletes itself after it has finished, so nothing here keeps or frees the pointer.
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job *finished) {
        auto *reader = static_cast<QKeychain::ReadPasswordJob *>(finished);
        ReadResult result;
        switch (reader->error()) {
        case QKeychain::NoError:
            result.ok = true;
            result.value = reader->textData();
            break;
        // A missing entry counts as a successful read with value left untouched, so callers can
        // tell "nothing stored" from a keychain failure.
        case QKeychain::EntryNotFound:
            result.ok = true;
            break;
        default:
            result.error = reader->errorString();
            break;
        }
        done(result);
    });
    job->start();
}

void KeychainCredentials::write(const QString &key, const QString &value, QObject *context, WriteDone done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job *finished) {
        // An empty string reports success; a failure passes on the job's error text.
        done(finished->error() == QKeychain::NoError ? QString() : finished->errorString());
    });
    job->start();
}
