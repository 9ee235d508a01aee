/*
 * Finds QML objects by objectName and scrolls views until an item shows. A window search tries the
 * QObject children first, then walks the visual tree depth first, testing each item before its
 * children. Scrolling climbs through the item's ancestors and sets contentY on each Flickable it
 * meets.
 */
#include "findnamed.h"

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

QQuickItem *findNamedItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = findNamedItem(child, name))
            return hit;
    return nullptr;
}

QObject *findNamed(QQuickWindow *window, const QString &name)
{
    if (!window)
        return nullptr;
    if (QObject *o = window->findChild<QObject *>(name))
        return o;
    QQuickItem *root = window->contentItem();
    // Climbs to the topmost item, so that items standing beside contentItem are searched too.
    while (root->parentItem())
        root = root->parentItem();
    return findNamedItem(root, name);
}

namespace {
// Scrolls every view around the item, inner views first: by the time an
// outer view is scrolled, the item already stands where the inner one put it.
void scrollViewsTo(QQuickItem *item, bool end)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *inner = qvariant_cast<QQuickItem *>(p->property("contentItem"));
        // With 1000 of content in a view 400 high, room is 600: an item at 700 asks for 700 and
        // gets 600, while aligning its end at 750 gives 350.
        const qreal room = p->property("contentHeight").toReal() - p->height();
        const qreal top = item->mapToItem(inner, QPointF(0, 0)).y();
        const qreal want = end ? top + item->height() - p->height() : top;
        p->setProperty("contentY", qBound<qreal>(0, want, std::max<qreal>(0, room)));
    }
}
} // namespace

void scrollToItem(QQuickItem *item)
{
    scrollViewsTo(item, false);
}

void scrollToItemEnd(QQuickItem *item)
{
    scrollViewsTo(item, true);
}

void useSmallPictureAtlas()
{
    // Setting either variable leaves both as they are.
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_WIDTH") && qEnvironmentVariableIsEmpty("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
}
