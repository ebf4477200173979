#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running copy per profile: the first start takes a lock file beside the database and listens
// on a local socket named after the profile folder; a second start finds the lock held, asks the
// first to bring its window forward and stays out of the database.
//
// The lock never goes stale by age (a shop keeps the program open for days), only when its owner
// is gone: Qt removes a lock whose process no longer runs (after kill -9 or a crash), and a lock
// file without a readable owner, left by a crash while it was written, is removed once it is old
// enough not to be a start in progress and nobody answers on the socket.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First, // this process owns the profile
        AlreadyRunning, // another live process owns it
        Unlocked, // the folder takes no lock file (read-only, say): run, the database will say more
        // A lock left by an owner that is gone could not be removed because the folder takes no
        // writes: nothing runs, and the program cannot work there either.
        ReadOnlyFolder,
    };
    Q_ENUM(Outcome)

    // profileDir: the folder that holds qelbo.db.
    explicit InstanceGuard(const QString &profileDir, QObject *parent = nullptr);
    ~InstanceGuard() override;

    Outcome acquire();
    // For a second start: asks the running copy to show its window. False when nobody answered.
    bool askToRaise(int timeoutMs = 2000);

    // For the owner whose window has gone and who still writes its copy at quit: a start meanwhile
    // learns that the profile is about to be free, and waits for it instead of being refused.
    void announceClosing();
    // For a second start after acquire() found the profile held: its owner has announced closing.
    bool ownerIsClosing() const;

    QString lockPath() const { return m_lockPath; }
    QString closingPath() const;
    const QString &profileDir() const { return m_dir; }
    // The local socket's name: the same for every start on this folder, different for another one.
    static QString serverName(const QString &profileDir);

Q_SIGNALS:
    // A second start asked for the window.
    void raiseRequested();

private:
    bool answersOnSocket(int timeoutMs);
    bool folderTakesWrites() const;
    void listen();

    QString m_dir;
    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_owner = false;
};
