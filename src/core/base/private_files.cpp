#include "core/base/private_files.h"

#include "core/base/app_info.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcPrivate, "qelbo.files")

namespace {

#ifdef Q_OS_UNIX
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// Only takes rights away: a file or folder its owner made read-only (or unreadable) stays so, and
// the failure to use it is then said in its own words.
void narrow(const QString &path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    const mode_t current = info.st_mode & 07777;
    const mode_t narrowed = current & mode;
    if (narrowed == current)
        return;
    if (::chmod(name.constData(), narrowed) != 0)
        qCWarning(lcPrivate) << "permissions not narrowed:" << path;
}
#endif

} // namespace

namespace privateFiles {

bool makeFolder(const QString &path)
{
    // A folder that is there already keeps its rights: it may be shared (a /tmp, a shop's common
    // folder) and is not ours to close. The profile's own folders are narrowed by tightenProfile.
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    tighten(path);
    return true;
}

void makeFile(const QString &path)
{
#ifdef Q_OS_UNIX
    // Exclusive, so that a file made meanwhile by someone else is tightened, never truncated.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    tighten(path);
#else
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
#endif
}

void tighten(const QString &path)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return;
    narrow(path, info.isDir() ? kFolderMode : kFileMode);
#else
    Q_UNUSED(path);
#endif
}

void tightenProfile(const QString &configFolder, const QString &backupsFolder)
{
    for (const QString &folder : { configFolder, backupsFolder }) {
        tighten(folder);
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files)
            tighten(file.absoluteFilePath());
    }
    // The data folder named after the application holds nothing but the backups.
    const QFileInfo parent(QFileInfo(backupsFolder).absolutePath());
    if (parent.fileName() == QString::fromLatin1(kAppId))
        tighten(parent.absoluteFilePath());
}

} // namespace privateFiles
