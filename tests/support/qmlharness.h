#pragma once
#include "memorypreferences.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <memory>

class Localization;
class ThemeSwitcher;
class AppShell;
class JsonTranslator;

// Loads the real QML module offscreen with in-memory platform services and
// records every warning the engine or Qt prints while it lives.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    bool load();
    QQuickWindow *window() const;
    QObject *find(const QString &objectName) const;
    template <class T> T *find(const QString &objectName) const { return qobject_cast<T *>(find(objectName)); }
    const QStringList &warnings() const;
    void clearWarnings();

    MemoryPreferences prefs;
    std::unique_ptr<Localization> localization;
    std::unique_ptr<ThemeSwitcher> theme;
    std::unique_ptr<JsonTranslator> translator;
    std::unique_ptr<AppShell> shell;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

// Fails the current test when QML printed a warning.
#define QVERIFY_NO_QML_WARNINGS(h) QVERIFY2((h).warnings().isEmpty(), qPrintable((h).warnings().join(u'\n')))
