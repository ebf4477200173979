#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Notices when the thread it was made on (the window's) does not get back to its event loop for
// too long, and logs what it was delivering meanwhile: the event that took longest and its
// receiver, the storage result being handed over, and what the context function adds (the page on
// screen). A stall is the whole stretch between two returns of the loop to its dispatcher, so a
// burst of small events that keeps input waiting counts as well as one slow handler. An idle loop
// costs nothing: it measures only as the application delivers its events, one cheap clock read
// each. A helper thread reports a stall that has not ended after a second, which the window's own
// thread cannot do while it hangs.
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
    // The longest stretch of all, under the threshold too: how close the quietest run came to it.
    Stall longestStretch() const;
    int stallCount() const;
    // The line logged at exit.
    QString summary() const;

Q_SIGNALS:
    void stalled(qint64 ms, const QString &during);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Delivery {
        int type = 0;
        const char *receiver = nullptr;
        const char *activity = nullptr;
    };

    static qint64 nowMs();
    // The previous delivery of the stretch has ended at now; keeps it if it is the slowest so far.
    void endDelivery(qint64 now);
    void closeSpan(qint64 now);
    static QString describe(const Delivery &delivery);
    void watch();

    static inline std::atomic<const char *> s_activity { nullptr };

    const qint64 m_threshold;
    std::function<QString()> m_context;

    // The stretch in progress, shared with the helper thread: start 0 means none. The delivery
    // running now is there too, for a report while the stretch still lasts.
    std::atomic<qint64> m_spanStart { 0 };
    std::atomic<int> m_currentType { 0 };
    std::atomic<const char *> m_currentReceiver { nullptr };
    std::atomic<quint64> m_spanId { 0 };
    // The watched thread's own: when the current delivery began, and the slowest one of the stretch.
    qint64 m_deliveryStart = 0;
    Delivery m_slowest;
    qint64 m_slowestMs = -1;

    mutable QMutex m_mutex;
    Stall m_longest;
    Stall m_longestStretch;
    int m_count = 0;

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
