#pragma once
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The launcher-icon page: the icons in grid order and the tap on one.
class AppIconPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{name, image}] in the order of the grid.
    Q_PROPERTY(QVariantList icons READ icons CONSTANT)
public:
    using QObject::QObject;
    static QVariantList icons();
    // Returns at once; nothing waits for the native side.
    Q_INVOKABLE void setLauncherIcon(const QString &iconName);
};
