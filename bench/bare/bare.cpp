// The baseline of the start-up figures: a bare Qt Quick Controls Material
// window with thirty labelled sliders, built and measured like the app.
#include "firstframe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/BareWindow/bare/BareWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    const QByteArray size = qgetenv("LUMIVANE_WINDOW_SIZE");
    if (const qsizetype x = size.indexOf('x'); x > 0)
        window->resize(size.left(x).toInt(), size.mid(x + 1).toInt());
    reportFirstFrameAndExit(window);
    return app.exec();
}
