#pragma once
#include <QObject>
#include <QTest>
#include <functional>
#include <vector>

// Test classes register themselves so one executable per folder can run any
// of them by name (CTest runs each class as its own test).
struct TestEntry {
    const char *name;
    std::function<QObject *()> make;
};

inline std::vector<TestEntry> &testRegistry()
{
    static std::vector<TestEntry> entries;
    return entries;
}

struct TestRegistrar {
    TestRegistrar(const char *name, std::function<QObject *()> make)
    {
        testRegistry().push_back({name, std::move(make)});
    }
};

#define LUMIVANE_TEST(Class) \
    static TestRegistrar lumivaneRegistrar_##Class(#Class, [] { return new Class; });

// Qt's waits for a state give up after 5 s: a machine busy with other builds
// reached that on the way to a pass. The bound only says how long a failing
// wait takes to fail, so every test's default is one load cannot reach.
// Included by every test file, after QTest's own definitions.
#define LUMIVANE_TRY_MS 60000
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, LUMIVANE_TRY_MS)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, LUMIVANE_TRY_MS)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, LUMIVANE_TRY_MS)
