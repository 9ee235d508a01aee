#pragma once
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

// A broken promise is a crash the fuzzer (and the corpus replay) reports.
#define FUZZ_CHECK(cond, what)                                                                 \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "fuzz check failed: %s (%s)\n", #cond, qPrintable(what));    \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// The console lines of the code under test are not what is being checked.
inline void silenceQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}
