#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Notices when the thread it was made on (the window's) spends too long on one event, and logs
// what it was delivering: the event and its receiver, the storage result being handed over, and
// what the context function adds (the page on screen). An idle loop costs it nothing: it measures
// only between the deliveries the application already makes, with one clock read each. A helper
// thread reports a delivery that has not come back after a second, which the window's own thread
// cannot do while it hangs.
//
// On in debug builds; QELBO_WATCHDOG=1 switches it on in a release build, QELBO_WATCHDOG=0 off in a
// debug one.
class Watchdog : public QObject {
    Q_OBJECT
public:
    struct Stall {
        qint64 ms = 0;
        QString during;
    };

    explicit Watchdog(qint64 thresholdMs = 100, QObject *parent = nullptr);
    // Logs "longest stall: N ms during X" (also whenever a stall longer than any before ends).
    ~Watchdog() override;

    static bool wanted();

    // Called on the watched thread, only when a stall is logged.
    void setContext(std::function<QString()> context);

    // Names what the watched thread runs next within the current delivery (a storage result for a
    // page, say). The text must outlive the program, as class names do; one relaxed store.
    static void noteActivity(const char *what) { s_activity.store(what, std::memory_order_relaxed); }

    Stall longestStall() const;
    int stallCount() const;
    // The line logged at exit.
    QString summary() const;

Q_SIGNALS:
    void stalled(qint64 ms, const QString &during);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static qint64 nowMs();
    void openSpan(qint64 now, int eventType, const char *receiver);
    void closeSpan(qint64 now);
    QString describe(int eventType, const char *receiver, const char *activity) const;
    void watch();

    static inline std::atomic<const char *> s_activity { nullptr };

    const qint64 m_threshold;
    std::function<QString()> m_context;

    // The delivery in progress, shared with the helper thread: start 0 means none.
    std::atomic<qint64> m_spanStart { 0 };
    std::atomic<int> m_spanType { 0 };
    std::atomic<const char *> m_spanReceiver { nullptr };
    std::atomic<quint64> m_spanId { 0 };

    mutable QMutex m_mutex;
    Stall m_longest;
    int m_count = 0;

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
