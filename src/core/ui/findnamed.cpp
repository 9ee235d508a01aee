#include "findnamed.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {
QQuickItem *walk(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *hit = walk(child, name))
            return hit;
    return nullptr;
}
} // namespace

QObject *findNamed(QQuickWindow *window, const QString &name)
{
    if (!window)
        return nullptr;
    if (QObject *o = window->findChild<QObject *>(name))
        return o;
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return walk(root, name);
}
