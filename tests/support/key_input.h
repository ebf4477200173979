#pragma once

#include <QString>

class QWidget;

// Types text into widget one character at a time, Cyrillic included: this Qt's QTest::keyClicks
// asserts on text outside Latin-1, so each character goes as its own press and release.
void typeText(QWidget *widget, const QString &text);
