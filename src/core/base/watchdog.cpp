#include "core/base/watchdog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QThread>

#include <chrono>
#include <ctime>

Q_LOGGING_CATEGORY(lcWatchdog, "qelbo.watchdog")

namespace {
// A delivery that has not come back after this long is reported while it still runs, and again
// every time as long again has passed.
constexpr qint64 kHangReportMs = 1000;
// How often the helper thread looks; it never touches the watched thread.
constexpr auto kLookEvery = std::chrono::milliseconds(100);
} // namespace

Watchdog::Watchdog(qint64 thresholdMs, QObject *parent)
    : QObject(parent)
    , m_threshold(thresholdMs)
{
    QCoreApplication::instance()->installEventFilter(this);
    // Between two deliveries the loop goes back to its dispatcher: that ends the span of the last
    // one, so time spent waiting for input is never counted.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        // The clock is read only when a stretch is open: the loop wakes far more often than it works.
        auto close = [this] {
            if (m_spanStart.load(std::memory_order_relaxed) != 0)
                closeSpan(nowMs());
        };
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, close, Qt::DirectConnection);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, close, Qt::DirectConnection);
    }
    m_thread = std::thread([this] { watch(); });
}

Watchdog::~Watchdog()
{
    QCoreApplication::instance()->removeEventFilter(this);
    {
        std::lock_guard lock(m_wakeMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    qCInfo(lcWatchdog).noquote() << summary();
}

bool Watchdog::wanted()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("QELBO_WATCHDOG", &ok);
    if (ok)
        return value != 0;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

void Watchdog::setContext(std::function<QString()> context)
{
    m_context = std::move(context);
}

Watchdog::Stall Watchdog::longestStall() const
{
    QMutexLocker lock(&m_mutex);
    return m_longest;
}

Watchdog::Stall Watchdog::longestStretch() const
{
    QMutexLocker lock(&m_mutex);
    return m_longestStretch;
}

int Watchdog::stallCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

QString Watchdog::summary() const
{
    const Stall longest = longestStall();
    if (longest.ms == 0) {
        const Stall stretch = longestStretch();
        return QStringLiteral(
            "longest stall: 0 ms (none over %1 ms; the longest stretch was %2 ms during %3)")
            .arg(m_threshold)
            .arg(stretch.ms)
            .arg(stretch.during.isEmpty() ? QStringLiteral("nothing") : stretch.during);
    }
    return QStringLiteral("longest stall: %1 ms during %2").arg(longest.ms).arg(longest.during);
}

bool Watchdog::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees a delivery begin, not end: the next delivery, or the loop's return to its
    // dispatcher, ends it. An event sent from inside another's handler splits that handler's time
    // between the two, which is close enough to name the culprit.
    const qint64 now = nowMs();
    if (m_spanStart.load(std::memory_order_relaxed) == 0) {
        m_slowestMs = -1;
        m_spanId.fetch_add(1, std::memory_order_relaxed);
        m_spanStart.store(now, std::memory_order_release);
    } else {
        endDelivery(now);
    }
    s_activity.store(nullptr, std::memory_order_relaxed);
    m_currentType.store(int(event->type()), std::memory_order_relaxed);
    m_currentReceiver.store(watched->metaObject()->className(), std::memory_order_relaxed);
    m_deliveryStart = now;
    return false;
}

qint64 Watchdog::nowMs()
{
    // Read once per delivered event, so the cheap clock: a few milliseconds of resolution are
    // plenty against a threshold of a hundred, at a third of the precise clock's price.
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 1; // never 0
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
#endif
}

void Watchdog::endDelivery(qint64 now)
{
    const qint64 ms = now - m_deliveryStart;
    if (ms > m_slowestMs) {
        m_slowestMs = ms;
        m_slowest = { m_currentType.load(std::memory_order_relaxed),
            m_currentReceiver.load(std::memory_order_relaxed), s_activity.load(std::memory_order_relaxed) };
    }
}

void Watchdog::closeSpan(qint64 now)
{
    const qint64 start = m_spanStart.load(std::memory_order_relaxed);
    if (start == 0)
        return;
    m_spanStart.store(0, std::memory_order_relaxed);
    const qint64 ms = now - start;
    // Only the watched thread writes the stretch's figure, so it may read it without the lock; the
    // description is made only when the record falls, which soon becomes rare.
    const bool newRecord = ms > m_longestStretch.ms;
    if (ms <= m_threshold && !newRecord)
        return;
    endDelivery(now);
    QString during = describe(m_slowest);
    if (m_context) {
        const QString where = m_context();
        if (!where.isEmpty())
            during += QStringLiteral(" on ") + where;
    }
    if (newRecord) {
        QMutexLocker lock(&m_mutex);
        m_longestStretch = { ms, during };
    }
    if (ms <= m_threshold)
        return;
    bool longest = false;
    {
        QMutexLocker lock(&m_mutex);
        ++m_count;
        if (ms > m_longest.ms) {
            m_longest = { ms, during };
            longest = true;
        }
    }
    qCWarning(lcWatchdog).noquote()
        << QStringLiteral("event loop stalled %1 ms during %2").arg(ms).arg(during);
    // Said again at exit; said now too, so that a program stopped by a signal has it in its log.
    if (longest)
        qCInfo(lcWatchdog).noquote() << summary();
    Q_EMIT stalled(ms, during);
}

QString Watchdog::describe(const Delivery &delivery)
{
    const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(delivery.type);
    QString text = name ? QString::fromLatin1(name) : QStringLiteral("event %1").arg(delivery.type);
    text += QStringLiteral(" to ") + QString::fromLatin1(delivery.receiver ? delivery.receiver : "?");
    if (delivery.activity)
        text += QStringLiteral(" (") + QString::fromLatin1(delivery.activity) + u')';
    return text;
}

void Watchdog::watch()
{
    quint64 reportedSpan = 0;
    qint64 reportedAt = 0;
    std::unique_lock lock(m_wakeMutex);
    while (!m_wake.wait_for(lock, kLookEvery, [this] { return m_stopping; })) {
        const qint64 start = m_spanStart.load(std::memory_order_acquire);
        if (start == 0)
            continue;
        const quint64 span = m_spanId.load(std::memory_order_relaxed);
        const qint64 ms = nowMs() - start;
        if (span != reportedSpan)
            reportedAt = 0;
        if (ms < kHangReportMs || ms < reportedAt + kHangReportMs)
            continue;
        reportedSpan = span;
        reportedAt = ms;
        // Only what the atomics hold: the watched thread is busy and must not be asked anything.
        qCWarning(lcWatchdog).noquote() << QStringLiteral("event loop not responding for %1 ms during %2")
                                               .arg(ms)
                                               .arg(describe({ m_currentType.load(std::memory_order_relaxed),
                                                   m_currentReceiver.load(std::memory_order_relaxed),
                                                   s_activity.load(std::memory_order_relaxed) }));
    }
}
