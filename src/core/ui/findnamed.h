#pragma once
#include <QString>

class QObject;
class QQuickWindow;

// The window's object of that objectName: a QObject child, or an item of the
// visual tree (view delegates have no QObject parent). nullptr when none.
QObject *findNamed(QQuickWindow *window, const QString &name);
