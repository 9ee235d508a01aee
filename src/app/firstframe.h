#pragma once
#include "core/ui/findnamed.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

// Dev aid for `dev.sh bench`: with LUMIVANE_FIRST_FRAME_EXIT set, the first frame swapped prints
// "first-frame rss_kb=N", and the first frame swapped with the whole page built (every cell, and
// every panel built when near the view that came near at start) prints
// "page-complete rss_kb=N" and ends the process. Times are measured from outside, from process
// start to each line. A window without the page's row (the bare baseline) is complete at once.
inline long residentKb()
{
    long rss = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLong();
    return rss;
}

inline void reportFirstFrameAndExit(QQuickWindow *window)
{
    if (qEnvironmentVariableIsEmpty("LUMIVANE_FIRST_FRAME_EXIT"))
        return;
    // Frames are swapped on the render thread; the page's state is read on this one, before
    // each frame is synchronised, so the frame that follows shows what was read.
    auto complete = std::make_shared<std::atomic<bool>>(false);
    auto shown = std::make_shared<std::atomic<bool>>(false);
    QQuickItem *row = findNamedItem(window->contentItem(), QStringLiteral("responsiveRow"));
    // Complete: every cell built, and no panel that came within reach still being built.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [row, complete] {
        if (complete->load())
            return;
        if (row && !row->property("complete").toBool())
            return;
        std::function<bool(QQuickItem *)> building = [&](QQuickItem *item) {
            if (item->objectName().startsWith(QLatin1String("lazy:")) && item->property("building").toBool())
                return true;
            for (QQuickItem *child : item->childItems())
                if (building(child))
                    return true;
            return false;
        };
        if (!row || !building(row))
            complete->store(true);
    });
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [complete, shown] {
        if (!shown->exchange(true)) {
            std::printf("first-frame rss_kb=%ld\n", residentKb());
            std::fflush(stdout);
        }
        if (complete->load()) {
            std::printf("page-complete rss_kb=%ld\n", residentKb());
            std::fflush(stdout);
            std::_Exit(0);
        }
    }, Qt::DirectConnection);
}
