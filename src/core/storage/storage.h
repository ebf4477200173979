#pragma once

#include "core/base/watchdog.h"
#include "core/storage/database.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

class QThread;

// "Latest wins": a widget takes a ticket per load kind; only the answer to the newest is applied.
// The storage thread asks too, through a count it shares, so that a load overtaken while it waited
// or ran is neither run nor handed back: a burst of keystrokes makes one search, not one per key,
// and a large answer nobody will use is freed there rather than by the window.
class LoadTicket {
public:
    quint64 take() { return m_latest->fetch_add(1, std::memory_order_relaxed) + 1; }
    bool isLatest(quint64 ticket) const { return ticket == m_latest->load(std::memory_order_relaxed); }
    // For the storage thread: outlives the ticket's owner.
    std::shared_ptr<const std::atomic<quint64>> shared() const { return m_latest; }

private:
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
};

// Owns the storage thread and the one database handle. Every repository call of the screens goes
// through run(): the work runs on the storage thread, its result or error text comes back on the
// UI thread, and is dropped when the receiving object is gone.
class Storage : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<Database>()>;

    // The factory runs once, on the storage thread, at the first job; its failure is kept and
    // every later job fails with the same text. Without a factory the application's file is used.
    explicit Storage(Factory factory = {}, QObject *parent = nullptr);
    ~Storage() override;

    template <typename Fn, typename OnResult, typename OnError>
    void run(QObject *receiver, Fn fn, OnResult onResult, OnError onError)
    {
        runImpl(receiver, nullptr, 0, std::move(fn), std::move(onResult), std::move(onError));
    }

    // As run(), but the answer is applied only while it belongs to the latest ticket taken.
    template <typename Fn, typename OnResult, typename OnError>
    void run(QObject *receiver, LoadTicket &ticket, Fn fn, OnResult onResult, OnError onError)
    {
        const quint64 t = ticket.take();
        runImpl(receiver, &ticket, t, std::move(fn), std::move(onResult), std::move(onError));
    }

    // As the ticketed run(), for a job that has a first part of its answer before the whole: fn gets
    // the database and a function to hand that part over with, which onEarly then receives, before
    // the result, under the same ticket: an overtaken job hands over nothing at all.
    template <typename Early, typename Fn, typename OnEarly, typename OnResult, typename OnError>
    void runStaged(
        QObject *receiver, LoadTicket &ticket, Fn fn, OnEarly onEarly, OnResult onResult, OnError onError)
    {
        const quint64 t = ticket.take();
        QPointer<QObject> guard(receiver);
        auto early = [this, guard, latest = ticket.shared(), t, onEarly](Early part) {
            auto isLatest = [latest, t] { return latest->load(std::memory_order_relaxed) == t; };
            if (!isLatest())
                return;
            deliver([guard, isLatest, onEarly, held = std::make_shared<Early>(std::move(part))]() mutable {
                if (guard && isLatest())
                    onEarly(std::move(*held));
            });
        };
        runImpl(
            receiver, &ticket, t,
            [fn = std::move(fn), early](Database &db) { return fn(db, std::function<void(Early)>(early)); },
            std::move(onResult), std::move(onError));
    }

    // Fire-and-forget work on the storage thread (still ordered with every other job).
    void post(std::function<void(Database *db, const QString &openError)> job);

    // The application's database file: qelbo.db in the per-user configuration folder.
    static QString defaultDatabasePath();

    // Closes the handle once the jobs queued so far have run; the next job opens it afresh, so that
    // nothing kept for the old content (statements, the stock list) outlives a restored file.
    void reopen();

    // Blocks until every job queued so far has run; for shutdown and tests.
    void drain();

    // Rows written through this storage since it started, by every handle it has had, counted when
    // a handle closes (a restore, which replaces the file, counts as one): zero at the end means the
    // data are as the run found them. Outlives the storage, for the copy made after it has closed.
    std::shared_ptr<const std::atomic<qint64>> changes() const { return m_changes; }

Q_SIGNALS:
    // A job waits for a lock another program holds on the file (true), then is done waiting, whether
    // it got the lock or gave up (false). Up to five seconds pass in between: screens say so.
    void lockWaitChanged(bool waiting);

private:
    template <typename Fn, typename OnResult, typename OnError>
    void runImpl(QObject *receiver, LoadTicket *ticket, quint64 t, Fn fn, OnResult onResult, OnError onError)
    {
        using R = std::invoke_result_t<Fn &, Database &>;
        QPointer<QObject> guard(receiver);
        // The watchdog names a slow answer after the widget it was for.
        const char *who = receiver ? receiver->metaObject()->className() : nullptr;
        auto accept = [guard, ticket, t, who] {
            Watchdog::noteActivity(who);
            return guard && (!ticket || ticket->isLatest(t));
        };
        auto overtaken = [latest = ticket ? ticket->shared() : nullptr, t] {
            return latest && latest->load(std::memory_order_relaxed) != t;
        };
        post([this, accept, overtaken, fn = std::move(fn), onResult = std::move(onResult),
                 onError = std::move(onError)](Database *db, const QString &openError) mutable {
            if (overtaken())
                return;
            if (!db) {
                deliver([accept, onError, openError]() mutable {
                    if (accept())
                        onError(openError);
                });
                return;
            }
            try {
                if constexpr (std::is_void_v<R>) {
                    fn(*db);
                    deliver([accept, onResult]() mutable {
                        if (accept())
                            onResult();
                    });
                } else {
                    auto result = std::make_shared<R>(fn(*db));
                    if (overtaken())
                        return;
                    deliver([accept, onResult, result]() mutable {
                        if (accept())
                            onResult(std::move(*result));
                    });
                }
            } catch (const std::exception &e) {
                const QString message = failureText(e);
                deliver([accept, onError, message]() mutable {
                    if (accept())
                        onError(message);
                });
            }
        });
    }

    void deliver(std::function<void()> callback);
    // What a screen is told about a failed job: an engine failure in the sentence of its kind (a held,
    // unopenable, read-only, damaged or full file; the engine's words are logged), anything else as it
    // was thrown.
    static QString failureText(const std::exception &e);

    class Worker;
    std::shared_ptr<std::atomic<qint64>> m_changes = std::make_shared<std::atomic<qint64>>(0);
    QThread *m_thread;
    Worker *m_worker;
};
