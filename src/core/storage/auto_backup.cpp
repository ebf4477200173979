#include "core/storage/auto_backup.h"

#include "core/base/clock.h"
#include "core/base/private_files.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_store.h"
#include "core/storage/backup_writer.h"
#include "core/storage/queued_call.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>

#include <chrono>
#include <filesystem>

namespace {

const QString kMarkerName = QStringLiteral("source.state");

void writeCopy(const QString &source, const QString &folder)
{
    const BackupFolder target(folder);
    BackupWriter::write(source, target, Clock::now());
    target.rotate(Clock::now().date());
}

// Writes a copy unless it comes out equal to the newest copy there was; returns whether one was kept.
bool writeUnlessSame(const QString &source, const QString &folder)
{
    const BackupFolder target(folder);
    const QList<BackupCopy> before = target.list();
    const BackupCopy copy = BackupWriter::write(source, target, Clock::now());
    if (!before.isEmpty() && BackupWriter::sameContent(copy.path, before.first().path)) {
        QFile::remove(copy.path);
        qCInfo(lcBackup) << "data unchanged since" << before.first().path << "- no new copy";
        return false;
    }
    target.rotate(Clock::now().date());
    return true;
}

} // namespace

AutoBackup::AutoBackup(QString source, QString folder, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_folder(std::move(folder))
    , m_startState(fileState(m_source))
    , m_recorded(readMarker())
{ }

AutoBackup::~AutoBackup()
{
    atQuit();
}

std::optional<AutoBackup::FileState> AutoBackup::fileState(const QString &path)
{
    std::error_code error;
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    const std::filesystem::path wal(QFile::encodeName(path + QStringLiteral("-wal")).toStdString());
    const auto walSize = std::filesystem::file_size(wal, error);
    if (!error && walSize > 0)
        return std::nullopt;
    return FileState { qint64(size),
        qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count()) };
}

bool AutoBackup::unchangedSinceLastCopy(const QString &source, const QString &folder)
{
    AutoBackup probe(source, folder);
    // Its destructor would take the copy at quit otherwise.
    probe.m_quitDone = true;
    return probe.m_startState && probe.m_recorded && *probe.m_startState == *probe.m_recorded;
}

QString AutoBackup::markerPath() const
{
    return QDir(m_folder).filePath(kMarkerName);
}

std::optional<AutoBackup::FileState> AutoBackup::readMarker() const
{
    QFile file(markerPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file it describes, its size, its modification time: one per line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.size() < 3 || lines.at(0) != QFileInfo(m_source).absoluteFilePath())
        return std::nullopt;
    bool sizeOk = false;
    bool timeOk = false;
    const FileState state { lines.at(1).toLongLong(&sizeOk), lines.at(2).toLongLong(&timeOk) };
    if (!sizeOk || !timeOk)
        return std::nullopt;
    return state;
}

void AutoBackup::writeMarker(const FileState &state) const
{
    // The file replaced on each write keeps the mode of the one it replaces.
    privateFiles::makeFile(markerPath());
    QSaveFile file(markerPath());
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcBackup) << "state of the database not recorded:" << file.errorString();
        return;
    }
    file.write(QStringLiteral("%1\n%2\n%3\n")
                   .arg(QFileInfo(m_source).absoluteFilePath())
                   .arg(state.size)
                   .arg(state.modified)
                   .toUtf8());
    if (!file.commit())
        qCWarning(lcBackup) << "state of the database not recorded:" << file.errorString();
}

void AutoBackup::followChanges(std::shared_ptr<const std::atomic<qint64>> changes)
{
    m_changes = std::move(changes);
}

bool AutoBackup::unchangedSinceCopy() const
{
    return m_changes && m_changes->load() == 0 && m_copyCurrent->load();
}

void AutoBackup::atStart()
{
    if (m_started)
        return;
    m_started = true;
    const QString folder = m_folder;
    // What a copy cut off by a crash left behind goes first, whether a copy is due or not. Nothing
    // else writes there yet: the window is not up.
    BackupStore::queue()->start([folder] { BackupFolder(folder).removeTemporaries(); });
    // The first start has nothing to copy yet.
    if (!QFileInfo(m_source).isFile()) {
        Q_EMIT startFinished(false);
        return;
    }
    if (m_startState && m_recorded && *m_startState == *m_recorded) {
        m_copyCurrent->store(true);
        Q_EMIT startFinished(false);
        return;
    }
    const QPointer<AutoBackup> self(this);
    const QString source = m_source;
    BackupStore::queue()->start([self, source, folder, current = m_copyCurrent] {
        bool made = false;
        QString failure;
        try {
            made = writeUnlessSame(source, folder);
            current->store(true);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            qCWarning(lcBackup).noquote() << "copy at start:" << failure;
        }
        queuedCall(self, [made, failure](AutoBackup *backup) {
            if (!failure.isEmpty())
                Q_EMIT backup->failed(failure);
            Q_EMIT backup->startFinished(made);
        });
    });
}

void AutoBackup::atQuit()
{
    if (m_quitDone)
        return;
    m_quitDone = true;
    BackupStore::queue()->waitForDone();
    if (!QFileInfo(m_source).isFile())
        return;
    if (unchangedSinceCopy()) {
        // Closing folded the WAL back in and moved the file's clock: the record follows it.
        if (const std::optional<FileState> after = fileState(m_source))
            writeMarker(*after);
        return;
    }
    const std::optional<FileState> state = fileState(m_source);
    if (!m_changes && state && m_recorded && *state == *m_recorded)
        return;
    try {
        if (m_changes)
            writeCopy(m_source, m_folder);
        else
            writeUnlessSame(m_source, m_folder);
    } catch (const std::exception &e) {
        // No window is left to tell; the next start tries again, as nothing is recorded.
        qCWarning(lcBackup).noquote() << "copy at quit:" << QString::fromUtf8(e.what());
        return;
    }
    // Read after the copy's own connection has closed, which folds any WAL it made back in.
    if (const std::optional<FileState> after = fileState(m_source))
        writeMarker(*after);
}
