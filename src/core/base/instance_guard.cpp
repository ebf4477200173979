#include "core/base/instance_guard.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcInstance, "qelbo.instance")

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
// A lock file this young without an owner's line may be one being written by a start right now.
constexpr qint64 kUnreadableLockGraceMs = 10000;
} // namespace

InstanceGuard::InstanceGuard(const QString &profileDir, QObject *parent)
    : QObject(parent)
    , m_dir(QDir(profileDir).absolutePath())
    , m_lockPath(QDir(m_dir).filePath(QStringLiteral("qelbo.lock")))
    , m_serverName(serverName(profileDir))
{ }

InstanceGuard::~InstanceGuard()
{
    // The socket goes before the lock, so that nobody who finds the lock free still reaches us.
    if (m_server)
        m_server->close();
    if (m_owner)
        QFile::remove(closingPath());
}

QString InstanceGuard::closingPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("qelbo.closing"));
}

void InstanceGuard::announceClosing()
{
    if (!m_owner)
        return;
    QFile file(closingPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcInstance) << "closing not announced:" << file.errorString();
        return;
    }
    file.write(QByteArray::number(QCoreApplication::applicationPid()));
}

bool InstanceGuard::ownerIsClosing() const
{
    qint64 owner = 0;
    if (!m_lock || !m_lock->getLockInfo(&owner, nullptr, nullptr))
        return false;
    // The announcement of an owner killed while it copied names a process that no longer holds
    // the lock.
    QFile file(closingPath());
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().toLongLong() == owner;
}

QString InstanceGuard::serverName(const QString &profileDir)
{
    // Not the canonical path: the folder may not exist yet at the first start.
    const QByteArray path = QDir::cleanPath(QFileInfo(profileDir).absoluteFilePath()).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(20);
    return QStringLiteral("qelbo-") + QString::fromLatin1(digest);
}

InstanceGuard::Outcome InstanceGuard::acquire()
{
    if (!QDir().mkpath(m_dir)) {
        qCWarning(lcInstance) << "no profile folder for the lock file:" << m_dir;
        return Outcome::Unlocked;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Never stale by age: only an owner that is gone frees the profile.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "lock file not created, running without it:" << m_lockPath;
            return Outcome::Unlocked;
        }
        // Qt has already removed a lock whose owner process is gone; what is left is a live owner
        // or a file whose owner cannot be read.
        qint64 pid = 0;
        if (m_lock->getLockInfo(&pid, nullptr, nullptr)) {
            // Qt could not remove the lock of a process that is gone when the folder takes no
            // writes; a live owner would answer on the socket.
            if (!folderTakesWrites() && !answersOnSocket(500)) {
                qCWarning(lcInstance) << "lock of process" << pid << "left in a read-only folder:" << m_dir;
                return Outcome::ReadOnlyFolder;
            }
            qCInfo(lcInstance) << "profile in use by process" << pid;
            return Outcome::AlreadyRunning;
        }
        const qint64 age = QFileInfo(m_lockPath).lastModified().msecsTo(QDateTime::currentDateTime());
        if (age < kUnreadableLockGraceMs || answersOnSocket(500))
            return Outcome::AlreadyRunning;
        qCWarning(lcInstance) << "removing a lock file without an owner:" << m_lockPath;
        if (!m_lock->removeStaleLockFile() || !m_lock->tryLock(0))
            return Outcome::AlreadyRunning;
    }
    m_owner = true;
    QFile::remove(closingPath());
    listen();
    return Outcome::First;
}

void InstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name is a leftover of an owner that was killed.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        // The second start then cannot raise the window, but it is still kept out.
        qCWarning(lcInstance) << "no local socket for a second start:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kRaise) {
                    qCInfo(lcInstance) << "a second start asked for the window";
                    Q_EMIT raiseRequested();
                    socket->write(kDone);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

bool InstanceGuard::askToRaise(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == kDone;
}

bool InstanceGuard::folderTakesWrites() const
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(m_dir).constData(), W_OK) == 0;
#else
    return QFileInfo(m_dir).isWritable();
#endif
}

bool InstanceGuard::answersOnSocket(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    return socket.waitForConnected(timeoutMs);
}
