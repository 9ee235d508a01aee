/*
 * Closes a window's popups in two passes: first over the window's QObject children at every depth,
 * then over the direct QObject children of each item in the visual tree.
 */
#include "popupsweeper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <functional>

void PopupSweeper::closeAll(QObject *window) const
{
    auto *w = qobject_cast<QQuickWindow *>(window);
    if (!w)
        return;
    // Popups are QObject children of where they were declared; delegates are
    // reached only through the visual tree, so walk both.
    QSet<QObject *> seen;
    // The set spans both passes, so a popup found in each is closed once. The type is matched by
    // class name.
    const auto sweep = [&seen](QObject *owner, Qt::FindChildOptions options) {
        for (QObject *o : owner->findChildren<QObject *>(QString(), options)) {
            if (seen.contains(o) || !o->inherits("QQuickPopup"))
                continue;
            seen.insert(o);
            // A popup still in its opening transition is visible but not yet opened, so either
            // property counts.
            if (o->property("opened").toBool() || o->property("visible").toBool())
                QMetaObject::invokeMethod(o, "close");
        }
    };
    sweep(w, Qt::FindChildrenRecursively);
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        sweep(item, Qt::FindDirectChildrenOnly);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    QQuickItem *root = w->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    walk(root);
}
