#pragma once

#include <QString>

class QWidget;

// Types text into widget one character at a time, Cyrillic included: this Qt's QTest::keyClicks
// asserts on text outside Latin-1, so each character goes as its own press and release.
void typeText(QWidget *widget, const QString &text);

// Presses code and then Return at the window (as the window system delivers keys) the way a hardware
// scanner does: 8 ms apart on the scanner's clock, which this sets to a stopped one so that a loaded
// machine never stretches the burst, after a pause that ends any burst before it.
void scanAtWindow(QWidget *window, const QString &code);
