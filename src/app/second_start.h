#pragma once

#include <QObject>

class InstanceGuard;

// Ends a start that waits or shows why it is refused, from outside (a termination signal): its window
// or box closes and the start leaves. Before the main loop runs, QCoreApplication::quit() does nothing.
class StartInterrupt : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void interrupt()
    {
        m_interrupted = true;
        Q_EMIT interrupted();
    }
    bool isInterrupted() const { return m_interrupted; }

Q_SIGNALS:
    void interrupted();

private:
    bool m_interrupted = false;
};

// A start on a profile that another running copy holds: asks that copy to bring its window forward,
// tells the user why no window opens here and returns true, so that main() leaves with 0 before the
// database or its backups are touched. A profile folder that takes no writes, found through a lock its
// gone owner left there, is said as such and ends the start the same way. False when this start owns
// the profile (or runs without a lock file) and goes on. A start while the previous run still writes
// its copy at quit waits for it with a small window that says so, then goes on; an interrupt meanwhile
// ends it (true).
bool refuseSecondStart(InstanceGuard &instance, StartInterrupt *interrupt = nullptr);
