#pragma once
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

// The window's object of that objectName: a QObject child, or an item of the
// visual tree (view delegates have no QObject parent). nullptr when none.
QObject *findNamed(QQuickWindow *window, const QString &name);

// The first item of that objectName in `root`'s tree, `root` included
// (popups stand outside the window's tree: search from their content item).
QQuickItem *findNamedItem(QQuickItem *root, const QString &name);

// Scrolls every view the item stands in (innermost first) so the item stands
// at the top of each, as far as each view can scroll.
void scrollToItem(QQuickItem *item);

// Scrolls every view the item stands in (innermost first) so the item's
// bottom edge stands at the bottom of each, as far as each view can scroll.
void scrollToItemEnd(QQuickItem *item);

// Asks the scene graph for a small atlas unless QSG_ATLAS_* is set: the
// default 2048x2048 is a 16 MB texture for the page's few cards and icons;
// larger pictures get textures of their own. Call before the application.
void useSmallPictureAtlas();
