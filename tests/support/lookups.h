#pragma once
#include "core/ui/findnamed.h"
#include "pagecontroller.h"
#include "qmlharness.h"

#include <QQuickItem>
#include <QTest>
#include <memory>
#include <source_location>

// Looking up the page's items by name in UI tests. An item a Loader, a view's
// delegate, a lazy panel or a lazy dialog makes may come several frames late on
// a busy machine, and one used unchecked ends the whole class in a crash that
// says nothing of what was missing: every look-up whose item is used goes
// through need(), which waits for it and fails the test naming it.

// How long a look-up waits for its item to be made. Only a missing item waits
// this long, and the hung-test bound (900 s a function) stands far above it.
inline constexpr int kMadeWithinMs = 60000;

// Where need() looks for the page's panels and bridges by name
// (PageController::panel): `need<BuildActions>(panelsOf(h), "actions")`.
struct PanelsOf {
    const PageController *page;
};
inline PanelsOf panelsOf(const QmlHarness &h) { return {h.page.get()}; }

namespace lookups_detail {
inline QObject *lookUp(const QmlHarness &h, const QString &name) { return h.find(name); }
inline QObject *lookUp(const QmlHarness *h, const QString &name) { return h->find(name); }
inline QObject *lookUp(const std::unique_ptr<QmlHarness> &h, const QString &name) { return h->find(name); }
inline QObject *lookUp(const QQuickItem *root, const QString &name)
{
    return root ? findNamedItem(const_cast<QQuickItem *>(root), name) : nullptr;
}
inline QObject *lookUp(const QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (auto *item = qobject_cast<const QQuickItem *>(root))
        return lookUp(item, name);
    return root->findChild<QObject *>(name);
}

inline QObject *lookUp(PanelsOf panels, const QString &name)
{
    return panels.page ? panels.page->panel(name) : nullptr;
}

inline QString placeOf(const QObject *root)
{
    if (!root)
        return QStringLiteral("a missing item");
    return root->objectName().isEmpty() ? QStringLiteral("a %1").arg(QLatin1String(root->metaObject()->className()))
                                        : QStringLiteral("'%1'").arg(root->objectName());
}
inline QString placeOf(const QmlHarness &) { return QStringLiteral("the page"); }
inline QString placeOf(const QmlHarness *) { return QStringLiteral("the page"); }
inline QString placeOf(const std::unique_ptr<QmlHarness> &) { return QStringLiteral("the page"); }
inline QString placeOf(PanelsOf) { return QStringLiteral("the page's panels"); }

template <class T> const char *typeName() { return T::staticMetaObject.className(); }
} // namespace lookups_detail

// The object named `name` in `where` (the harness's page, or an item's tree:
// popups stand outside the window's tree, so look in their content item),
// waited for while it may still be made. When none comes, or it is not a T,
// the current test fails naming it and where it was looked for, and this
// returns nullptr: the caller returns at once (NEED does).
template <class T = QQuickItem, class Where>
T *need(const Where &where, const QString &name, std::source_location at = std::source_location::current())
{
    using namespace lookups_detail;
    QObject *found = lookUp(where, name);
    if (!found)
        (void)QTest::qWaitFor([&] { return (found = lookUp(where, name)) != nullptr; }, kMadeWithinMs);
    if (T *typed = qobject_cast<T *>(found))
        return typed;
    const QString why = found ? QStringLiteral("'%1' in %2 is a %3, not a %4")
                                    .arg(name, placeOf(where), QLatin1String(found->metaObject()->className()),
                                         QLatin1String(typeName<T>()))
                              : QStringLiteral("no item '%1' in %2 (waited %3 s for it to be made)")
                                    .arg(name, placeOf(where))
                                    .arg(kMadeWithinMs / 1000);
    QTest::qFail(qPrintable(why), at.file_name(), int(at.line()));
    return nullptr;
}

// In a test function: `var` is the item named `name` in `where` (see need());
// the test ends, naming it, when there is none.
#define NEED(var, where, name) NEED_AS(QQuickItem, var, where, name)
#define NEED_AS(T, var, where, name)                                                                                   \
    T *var = need<T>(where, name);                                                                                     \
    if (!var)                                                                                                          \
    return
