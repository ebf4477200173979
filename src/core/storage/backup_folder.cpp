/*
 * Names, lists and prunes the database copies, with the file name as the record of when each was
 * made. newCopyPath() puts the UTC moment into the name and list() reads it back through
 * momentOf(), so both depend on the same prefix, stamp format and suffix. rotate() passes that
 * list to BackupRotation and deletes what it does not keep. Unfinished files carry another prefix,
 * which hides them from list() and lets removeTemporaries() find them.
 */
#include "core/storage/backup_folder.h"

#include "core/base/app_info.h"
#include "core/storage/backup_rotation.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBackup, "qelbo.backup")

namespace {

const QString kPrefix = QStringLiteral("qelbo-");
const QString kSuffix = QStringLiteral(".db");
const QString kBeforeRestoreMark = QStringLiteral("-before-restore");
const QString kTemporaryPrefix = QStringLiteral(".part-");
// Each field has a fixed width, so a stamp is as long as this format, 23 characters; momentOf()
// cuts by that length.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz");

QString &overridePath()
{
    static QString path;
    return path;
}

// The moment in a copy's name; invalid for any other file.
QDateTime momentOf(const QString &fileName)
{
    if (!fileName.startsWith(kPrefix) || !fileName.endsWith(kSuffix))
        return {};
    // A second copy in the same millisecond gets "-2", "-3" after the stamp.
    QString stamp = fileName.mid(kPrefix.size(), fileName.size() - kPrefix.size() - kSuffix.size());
    // Drops what follows the stamp, such as "-2-before-restore".
    stamp.truncate(kStampFormat.size());
    QDateTime moment = QDateTime::fromString(stamp, kStampFormat);
    if (!moment.isValid())
        return {};
    // The parsed value counts as local time; this relabels it as UTC without shifting the digits.
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

} // namespace

BackupFolder::BackupFolder(QString path)
    : m_path(std::move(path))
{ }

QString BackupFolder::defaultPath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    // Named like the configuration folder, not after the organisation and application names, which
    // would give ~/.local/share/Qelbo beside ~/.config/ru.qelbo.desktop.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QString::fromLatin1(kAppId) + QStringLiteral("/backups"));
}

void BackupFolder::setDefaultPathForTesting(const QString &path)
{
    overridePath() = path;
}

QList<BackupCopy> BackupFolder::list() const
{
    QList<BackupCopy> copies;
    const QFileInfoList files = QDir(m_path).entryInfoList(
        { kPrefix + QStringLiteral("*") + kSuffix }, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo &file : files) {
        const QDateTime moment = momentOf(file.fileName());
        // A file that fits the pattern but has no valid stamp is skipped here, so rotate() cannot
        // delete it.
        if (!moment.isValid())
            continue;
        BackupCopy copy;
        copy.path = file.absoluteFilePath();
        copy.created = moment;
        copy.bytes = file.size();
        // The mark comes after any "-2", so numbered copies are recognised too.
        copy.beforeRestore = file.completeBaseName().endsWith(kBeforeRestoreMark);
        copies.append(copy);
    }
    std::stable_sort(copies.begin(), copies.end(),
        [](const BackupCopy &a, const BackupCopy &b) { return a.created > b.created; });
    return copies;
}

QString BackupFolder::newCopyPath(const QDateTime &moment, bool beforeRestore) const
{
    const QString stamp = moment.toUTC().toString(kStampFormat);
    const QString mark = beforeRestore ? kBeforeRestoreMark : QString();
    const QDir dir(m_path);
    QString path = dir.filePath(kPrefix + stamp + mark + kSuffix);
    // A copy still being written exists only under its temporary name, so both names must be free.
    // Nothing is created here, so the name is not reserved.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(temporaryPath(path)); ++n)
        path = dir.filePath(kPrefix + stamp + QStringLiteral("-%1").arg(n) + mark + kSuffix);
    return path;
}

QString BackupFolder::temporaryPath(const QString &finalPath)
{
    const QFileInfo info(finalPath);
    // Staying in the same folder keeps the later rename within one file system.
    return info.dir().filePath(kTemporaryPrefix + info.fileName());
}

void BackupFolder::removeTemporaries() const
{
    // The leading dot makes these files hidden on Unix, so without QDir::Hidden they would be
    // missed.
    const QFileInfoList files
        = QDir(m_path).entryInfoList({ kTemporaryPrefix + QStringLiteral("*") }, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (!QFile::remove(file.absoluteFilePath()))
            qCWarning(lcBackup) << "left-over temporary file not removed:" << file.absoluteFilePath();
    }
}

QStringList BackupFolder::rotate(const QDate &today) const
{
    const QList<BackupCopy> copies = list();
    const QSet<QString> keep = BackupRotation::kept(copies, today);
    QStringList removed;
    for (const BackupCopy &copy : copies) {
        if (keep.contains(copy.path))
            continue;
        // A copy that could not be deleted is left out of the result and comes up again at the
        // next rotation.
        if (QFile::remove(copy.path))
            removed.append(copy.path);
        else
            qCWarning(lcBackup) << "old copy not removed:" << copy.path;
    }
    return removed;
}
