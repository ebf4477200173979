#pragma once

#include "core/storage/backup_copy.h"

#include <QObject>

class QThreadPool;
class Storage;

// The copies as the settings tab sees them: the list, a copy made now, a restore. Nothing runs on the
// caller's thread: copies are written on the process's one backup thread (so two copies, or a copy
// and a rotation, never overlap), a restore runs on the storage thread (so no other job writes
// between the copy of the current data and its replacement), and the answers come back as signals.
class BackupStore : public QObject {
    Q_OBJECT
public:
    // What a copy or a restore is doing now. Copying tells progress; the others take as long as they
    // take (a check reads the whole file).
    enum class Stage { Copying, Checking, CheckingChosen, Replacing };
    Q_ENUM(Stage)

    BackupStore(Storage *storage, QString folder, QObject *parent = nullptr);

    const QString &folder() const { return m_folder; }
    // A copy or a restore is under way; further requests are ignored until it ends.
    bool isBusy() const { return m_busy; }

    // Reads the folder and each copy's number of products. → listed
    void list();
    // Copies the database the storage has open, then rotates the folder. → progress…, created or failed
    void create();
    // Checks the copy at copyPath and brings it up to date in a scratch file; only a copy that passes
    // all of it goes on: the current data are saved as a copy of their own (marked as the one before
    // a restore), replaced by the prepared copy in one step, and the storage reopens.
    // → progress…, restored or failed
    void restore(const QString &copyPath);

    // The backup thread: whatever is queued here runs after what was queued before.
    static QThreadPool *queue();

Q_SIGNALS:
    void listed(const QList<BackupCopy> &copies);
    void stageChanged(BackupStore::Stage stage);
    // 0…100 while the pages of a copy are copied.
    void progress(int percent);
    void created(const BackupCopy &copy);
    // safetyCopy holds the data as they were before.
    void restored(const BackupCopy &safetyCopy);
    void failed(const QString &message);
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);
    void writeCopy(const QString &source);

    Storage *m_storage;
    QString m_folder;
    bool m_busy = false;
    quint64 m_listTicket = 0;
};
