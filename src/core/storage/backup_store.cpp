#include "core/storage/backup_store.h"

#include "core/storage/queued_call.h"

#include "core/base/clock.h"
#include "core/base/texts.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_writer.h"
#include "core/storage/host_database.h"
#include "core/storage/restore_scratch.h"
#include "core/storage/storage.h"

#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <stdexcept>

namespace {

Q_GLOBAL_STATIC(QThreadPool, backupThread)

// Turns page counts into whole percents and posts only the changes, so that a copy of thousands of
// steps costs the window a hundred updates at most.
std::function<void(qint64, qint64)> percentReporter(const QPointer<BackupStore> &store)
{
    auto last = std::make_shared<int>(-1);
    return [store, last](qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent == *last)
            return;
        *last = percent;
        queuedCall(store, [percent](BackupStore *s) { Q_EMIT s->progress(percent); });
    };
}

// Says the stage on the store's thread.
std::function<void()> stageReporter(const QPointer<BackupStore> &store, BackupStore::Stage stage)
{
    return [store, stage] { queuedCall(store, [stage](BackupStore *s) { Q_EMIT s->stageChanged(stage); }); };
}

QString databasePath(Database &db)
{
    auto *host = dynamic_cast<HostDatabase *>(&db);
    if (!host)
        throw AppError(texts::errors::notAFile());
    return host->path();
}

} // namespace

BackupStore::BackupStore(Storage *storage, QString folder, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_folder(std::move(folder))
{
    qRegisterMetaType<BackupCopy>();
}

QThreadPool *BackupStore::queue()
{
    QThreadPool *pool = backupThread();
    pool->setMaxThreadCount(1);
    return pool;
}

void BackupStore::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void BackupStore::list()
{
    const quint64 ticket = ++m_listTicket;
    const QPointer<BackupStore> self(this);
    const QString folder = m_folder;
    // Not on the backup thread: the list must not wait for a long copy. Copies appear by rename when
    // whole, so a copy listed is complete; one removed meanwhile counts as unreadable.
    QThreadPool::globalInstance()->start([self, folder, ticket] {
        QList<BackupCopy> copies = BackupFolder(folder).list();
        for (BackupCopy &copy : copies)
            copy.products = BackupWriter::countProducts(copy.path);
        queuedCall(self, [copies, ticket](BackupStore *s) {
            if (ticket == s->m_listTicket)
                Q_EMIT s->listed(copies);
        });
    });
}

void BackupStore::create()
{
    if (m_busy)
        return;
    setBusy(true);
    Q_EMIT stageChanged(Stage::Copying);
    m_storage->run(
        this, [](Database &db) { return databasePath(db); },
        [this](const QString &source) { writeCopy(source); },
        [this](const QString &error) {
            setBusy(false);
            Q_EMIT failed(texts::errors::backupNotMade(error));
        });
}

void BackupStore::writeCopy(const QString &source)
{
    const QPointer<BackupStore> self(this);
    const QString folder = m_folder;
    queue()->start([self, folder, source] {
        BackupWriter::Options options;
        options.progress = percentReporter(self);
        options.checking = stageReporter(self, Stage::Checking);
        try {
            const BackupFolder target(folder);
            const BackupCopy copy = BackupWriter::write(source, target, Clock::now(), options);
            target.rotate(Clock::now().date());
            queuedCall(self, [copy](BackupStore *s) {
                s->setBusy(false);
                Q_EMIT s->created(copy);
            });
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            queuedCall(self, [message](BackupStore *s) {
                s->setBusy(false);
                Q_EMIT s->failed(message);
            });
        }
    });
}

void BackupStore::restore(const QString &copyPath)
{
    if (m_busy)
        return;
    setBusy(true);
    Q_EMIT stageChanged(Stage::CheckingChosen);
    const QString folder = m_folder;
    const QPointer<BackupStore> self(this);
    auto progress = percentReporter(self);
    auto copying = stageReporter(self, Stage::Copying);
    auto checking = stageReporter(self, Stage::Checking);
    auto replacing = stageReporter(self, Stage::Replacing);
    // One job on the storage thread from the check to the replacement: every other job, writes of
    // this window included, waits behind it, so the safety copy holds exactly what is replaced.
    m_storage->run(
        this,
        [folder, copyPath, progress, copying, checking, replacing](Database &db) {
            BackupCopy safety;
            try {
                const QString source = databasePath(db);
                // Everything that can refuse the copy comes before anything is written outside the
                // scratch file: a refused copy leaves no safety copy either.
                const RestoreScratch scratch(source, copyPath);
                copying();
                BackupWriter::Options options;
                options.progress = progress;
                options.checking = checking;
                options.beforeRestore = true;
                try {
                    safety = BackupWriter::write(source, BackupFolder(folder), Clock::now(), options);
                } catch (const AppError &e) {
                    // Said apart: nothing was replaced, and why is the copy's failure.
                    throw std::runtime_error(
                        texts::errors::restoreWithoutSafetyCopy(e.message()).toStdString());
                }
                replacing();
                dynamic_cast<HostDatabase &>(db).replaceWith(scratch.path());
            } catch (const AppError &e) {
                throw AppError(texts::errors::restoreFailed(e.message()));
            }
            return safety;
        },
        [this](const BackupCopy &safety) {
            setBusy(false);
            Q_EMIT restored(safety);
        },
        [this](const QString &error) {
            setBusy(false);
            Q_EMIT failed(error);
        });
    // Whatever the outcome, the next job starts from a handle opened afresh.
    m_storage->reopen();
}
