#pragma once
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

// Dev aid for `dev.sh bench`: with LUMIVANE_FIRST_FRAME_EXIT set, the first frame swapped prints the
// resident memory (kB) and ends the process: start-up is measured from outside,
// from process start to that line.
inline void reportFirstFrameAndExit(QQuickWindow *window)
{
    if (qEnvironmentVariableIsEmpty("LUMIVANE_FIRST_FRAME_EXIT"))
        return;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        long rss = 0;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    rss = line.mid(6).trimmed().split(' ').value(0).toLong();
        std::printf("first-frame rss_kb=%ld\n", rss);
        std::fflush(stdout);
        std::_Exit(0);
    }, Qt::DirectConnection);
}
