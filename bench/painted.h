// SPDX-License-Identifier: MIT
#pragma once

// What the benchmarks of windows share: showing a window and waiting for its first paint.

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

// Processes events until the window has been painted once.
inline void showUntilPainted(QWidget* window)
{
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    window->installEventFilter(&watch);
    window->show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window->removeEventFilter(&watch);
}
