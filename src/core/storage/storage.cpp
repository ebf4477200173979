/*
 * Runs database work on a single thread of its own and brings the outcomes back to the thread of
 * the Storage object. Jobs are queued to a worker living on that thread, which opens the handle
 * for the first job and passes each job either the handle or the kept error text. Queue order
 * replaces locking: closing, reopening and draining are queued calls too, so they take effect
 * after the jobs posted before them. The change counter is atomic because it is also read outside
 * that thread.
 */
#include "core/storage/storage.h"

#include "core/base/app_info.h"
#include "core/storage/lock_wait.h"
#include "core/storage/sql_bridge.h"
#include "core/storage/storage_failure.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>

#include <utility>

Q_LOGGING_CATEGORY(lcStorage, "qelbo.storage")

class Storage::Worker : public QObject {
public:
    Worker(Factory factory, std::shared_ptr<std::atomic<qint64>> changes, LockWait::Observer onLockWait)
        : m_factory(std::move(factory))
        , m_changes(std::move(changes))
        , m_onLockWait(std::move(onLockWait))
    { }

    void runJob(const std::function<void(Database *, const QString &)> &job)
    {
        // The observer belongs to the thread that waits: set here, where the jobs run.
        if (m_onLockWait)
            LockWait::setObserver(std::exchange(m_onLockWait, {}));
        // The error text is passed by reference, so the job sees what openDatabase() stores
        // whichever argument is evaluated first.
        job(openDatabase(), m_openError);
        LockWait::finished();
    }

    // The one handle: created by the first job, shared by every later one. A failed creation is
    // kept, not retried, so every later call reports the same failure.
    Database *openDatabase()
    {
        if (!m_opened) {
            m_opened = true;
            try {
                m_db = m_factory
                    ? m_factory()
                    : SqlBridge::application().load(QString::fromLatin1(SqlBridge::kConnectionName));
                if (!m_db)
                    m_openError = QStringLiteral("database not available");
            } catch (const std::exception &e) {
                m_openError = failureText(e);
            }
        }
        return m_db.get();
    }

    void close()
    {
        // The count is read through the handle, so it has to come before the reset.
        countChanges();
        m_db.reset();
    }

    // Adds one on top of the closing handle's own writes: a handle with 3 changes raises the
    // counter by 4.
    void reopen()
    {
        close();
        // The file under the handle was replaced.
        m_changes->fetch_add(1);
        m_opened = false;
        m_openError.clear();
    }

private:
    void countChanges()
    {
        if (!m_db)
            return;
        try {
            if (const std::optional<DataState> state = m_db->dataState())
                m_changes->fetch_add(state->ownChanges);
            else
                m_changes->fetch_add(1); // a backend that cannot tell has to be taken as written
        } catch (const std::exception &e) {
            // A failed read counts as a write, since zero promises unchanged data.
            qCWarning(lcStorage).noquote() << "writes of the closing handle not read:" << e.what();
            m_changes->fetch_add(1);
        }
    }

    Factory m_factory;
    std::shared_ptr<std::atomic<qint64>> m_changes;
    LockWait::Observer m_onLockWait;
    bool m_opened = false;
    std::unique_ptr<Database> m_db;
    QString m_openError;
};

// m_changes is declared before m_worker, so it already exists when the worker takes its share.
Storage::Storage(Factory factory, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_worker(new Worker(std::move(factory), m_changes, [this](bool waiting) {
        // The observer fires on the storage thread; queueing makes the signal come from this
        // object's thread.
        QMetaObject::invokeMethod(
            this, [this, waiting] { Q_EMIT lockWaitChanged(waiting); }, Qt::QueuedConnection);
    }))
{
    m_thread->setObjectName(QStringLiteral("storage"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

Storage::~Storage()
{
    // Pending jobs finish, then the connection is closed on its own thread.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->close(); }, Qt::BlockingQueuedConnection);
    // The worker may be deleted here only because its thread has ended by then.
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void Storage::post(std::function<void(Database *, const QString &)> job)
{
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, job = std::move(job)] { w->runJob(job); }, Qt::QueuedConnection);
}

void Storage::deliver(std::function<void()> callback)
{
    // Callbacks still queued when this object is destroyed are dropped by Qt.
    QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

void Storage::reopen()
{
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->reopen(); }, Qt::QueuedConnection);
}

void Storage::drain()
{
    // An empty job returns once those ahead of it have run. Calling this on the storage thread
    // would deadlock, and callbacks those jobs delivered may still be waiting afterwards.
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

QString Storage::failureText(const std::exception &e)
{
    return storageFailureText(e);
}

QString Storage::defaultDatabasePath()
{
    return QDir(appConfigDir()).filePath(QStringLiteral("qelbo.db"));
}
