#pragma once
#include <QByteArray>
#include <QString>

// The project's REST server for integration tests: dev.sh test starts it and
// names it in LUMIVANE_TEST_SERVER. Outside CI a test skips when it is not
// running; in CI (CI=true) the test fails instead. With several server
// processes on one database, LUMIVANE_TEST_SERVER_READ names another one,
// through which tests read what they wrote through the first.
struct TestServer {
    QString url;        // "http://127.0.0.1:1337"
    QString readUrl;    // the same unless LUMIVANE_TEST_SERVER_READ is set
    QString token;      // the upload token it accepts
    bool running = false;
};
TestServer testServer();

// Synchronous GET for checks: the status (0 when no reply) and the body.
int syncGet(const QString &url, QByteArray *body = nullptr, int timeoutMs = 60000);

#define REQUIRE_TEST_SERVER(server)                                                                          \
    do {                                                                                                     \
        if (!(server).running) {                                                                             \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                         \
                QFAIL(qPrintable(QStringLiteral("the REST server does not answer at %1").arg((server).url))); \
            QSKIP("The REST server is not running: start it with server/run.sh (dev.sh test does).");       \
        }                                                                                                    \
    } while (0)
