/*
 * Sends synthetic keys either straight to a widget or through a window, the latter timed by a
 * simulated clock.
 */
#include "support/key_input.h"

#include "core/scanning/scan_burst.h"
#include "support/window_key.h"

#include <QTest>
#include <QWidget>

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void scanAtWindow(QWidget *window, const QString &code)
{
    // Static, so time keeps rising across scans and the captureless clock function can read it.
    static qint64 now = 1000000;
    ScanBurst::setClockForTesting([] { return now; });
    now += 1000;
    for (const QChar c : code) {
        now += 8;
        // Digits have key codes equal to their characters: '7' is 0x37, Qt::Key_7.
        keys::windowKey(window, c.isDigit() ? int(c.unicode()) : int(Qt::Key_unknown), QString(c));
    }
    now += 8;
    keys::windowKey(window, Qt::Key_Return, QStringLiteral("\r"));
}
