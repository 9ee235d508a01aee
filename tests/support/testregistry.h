#pragma once
#include <QObject>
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
