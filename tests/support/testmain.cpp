/*
 * Sets up an environment that needs no display, then runs the registered test classes, all of them
 * or the one named first on the command line. Environment defaults go in before the application
 * object exists, because Qt reads the platform name while constructing it. Values already set from
 * outside are kept.
 */
#include "testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cstring>
#include <memory>
#ifdef LUMIVANE_GUI_TESTS
#include <QGuiApplication>
#endif

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = "/tmp/lumivane-test-runtime";
        QDir().mkpath(QString::fromLatin1(dir));
        // Qt expects the runtime directory to be accessible to its owner alone and warns about
        // wider permissions.
        QFile::setPermissions(QString::fromLatin1(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    // Pages that show outside pictures fetch them from this machine in tests
    // (nothing answers there: they show their placeholders).
    for (const char *picture : {"LUMIVANE_WIKI_IMAGE_URL", "LUMIVANE_WISH_IMAGE_URL"})
        if (qEnvironmentVariableIsEmpty(picture))
            qputenv(picture, "http://127.0.0.1:9/picture.png");
#ifdef LUMIVANE_GUI_TESTS
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // argv[1] may name one class; the rest goes to Qt Test.
    const char *only = nullptr;
    std::vector<char *> rest{argv[0]};
    int i = 1;
    // With arguments "Foo -v2", only is "Foo" and rest holds the program name and "-v2".
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        i = 2;
    }
    for (; i < argc; ++i)
        rest.push_back(argv[i]);

    int failed = 0;
    bool found = false;
    for (const auto &entry : testRegistry()) {
        if (only && std::strcmp(only, entry.name) != 0)
            continue;
        found = true;
        std::unique_ptr<QObject> test(entry.make());
        failed += QTest::qExec(test.get(), int(rest.size()), rest.data());
    }
    // Without this check a misspelt class name would run nothing and still exit with 0.
    if (only && !found) {
        qCritical("no test class named %s", only);
        return 2;
    }
    // The count is reduced to 0 or 1 because an exit status may keep just its low eight bits,
    // where 256 failures would read as success.
    return failed == 0 ? 0 : 1;
}
