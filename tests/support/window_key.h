#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace keys {

// A key pressed and released through the window, as the window system delivers it: application
// event filters see it first, then the focused widget, then (when it ignores the key) its parents.
inline void windowKey(
    QWidget *window, int qtKey, const QString &text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QCoreApplication::sendEvent(window->windowHandle(), &release);
}

} // namespace keys
