#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The fan-site links page's settings and its one action.
class WebsiteLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString wikiUrl READ wikiUrl CONSTANT)
    Q_PROPERTY(QString wikiImageUrl READ wikiImageUrl CONSTANT)
    Q_PROPERTY(QString wishUrl READ wishUrl CONSTANT)
    Q_PROPERTY(QString wishImageUrl READ wishImageUrl CONSTANT)
    Q_PROPERTY(QString wishName READ wishName CONSTANT)
public:
    using QObject::QObject;
    QString wikiUrl() const;
    QString wikiImageUrl() const;
    QString wishUrl() const;
    QString wishImageUrl() const;
    QString wishName() const;
    // Opens the site through the page's one link path.
    Q_INVOKABLE void open(const QString &address);
    // The requested width of a picture: window height − 100 for the first,
    // half the height for the second, kept between 0 and the panel's width.
    Q_INVOKABLE static double pictureWidth(int tab, double windowHeight, double panelWidth);
};
