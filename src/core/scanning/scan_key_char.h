#pragma once

#include <QChar>

class QKeyEvent;

// Hardware scanners pretend to be a US keyboard: they press the keys that give the code's characters
// on the US layout, whatever layout the system has switched to. With a Russian layout active the
// Code 128 "AB-12" arrives as "ФИ-12". This gives the character the pressed physical key stands for
// on the US layout, or the character the layout produced when the key is not on the main block or the
// platform does not say which key it was. Letters keep the case the system gave them, so Shift and
// Caps Lock act as they would on a US layout.
QChar scanKeyChar(const QKeyEvent &event);
