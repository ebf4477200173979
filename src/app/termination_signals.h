#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT end the application the way closing its window does: the event loop returns, the
// window and the storage thread are destroyed in order and the database is closed. A session ending
// or a service manager stopping the program sends SIGTERM, and without this the process would die
// between two statements with none of its shutdown work done. The handler only writes a byte to a
// pipe; the quitting happens on the event loop, where anything may be done.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for the life of this object (one at a time in a process).
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signal);

private:
    static void handle(int signal);
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
