#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Closes every open popup (dialogs, menus, the drawer) of a window, wherever
// it was declared, so a page can be shown straight over the main page.
class PopupSweeper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void closeAll(QObject *window) const;
};
