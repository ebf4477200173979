#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

// Mouse input through the window system, as a user's mouse gives it: Qt itself routes each press to
// whatever lies under it at that moment, and itself pairs two quick presses into a double click.
namespace mouse {

// The centre of a widget in its window's coordinates.
inline QPoint centreInWindow(const QWidget *widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

// A click at pos of the window.
inline void click(QWidget *window, QPoint pos)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
}

// The second click of a quick double click whose first click (click()) has just been made at the same
// place, with whatever the first click brought up now lying there.
inline void secondClick(QWidget *window, QPoint pos)
{
    // QTest keeps its clicks far apart in time so that they never pair; this one is meant to pair.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
}

} // namespace mouse
