/*
 * Puts a thin layer over the system's SQLite file layer so that the engine's clock can be set per
 * thread. DocumentTime writes a thread-local moment, and the two clock functions read it whenever
 * the engine asks for the time. The other functions forward to the system layer, which vfsName()
 * looks up before it registers this one, so a connection has to take its layer name from there.
 */
#include "core/storage/document_time.h"

#include <sqlite3.h>

#include <limits>
#include <mutex>

namespace {

// The lowest qint64 rather than 0 or -1, which are real moments: 1970-01-01 00:00 UTC and the
// millisecond before it.
constexpr qint64 kNoMoment = std::numeric_limits<qint64>::min();
thread_local qint64 t_momentMs = kNoMoment;

// Milliseconds from the start of the Julian day count to 1970-01-01 00:00 UTC: the engine keeps
// "now" as Julian-day milliseconds.
constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000LL;

sqlite3_vfs *g_system = nullptr;
sqlite3_vfs g_vfs {};

// Everything but the clock goes to the system's layer as it is; the files it opens carry its own
// methods, so reads, writes, locks and the WAL index never pass through here.
int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    // The system's layer gets its own pointer, not ours: its methods may read private data there
    // that g_vfs leaves null.
    return g_system->xOpen(g_system, name, file, flags, outFlags);
}
int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return g_system->xDelete(g_system, name, syncDir);
}
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *result)
{
    return g_system->xAccess(g_system, name, flags, result);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_system->xFullPathname(g_system, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return g_system->xDlOpen(g_system, name);
}
void vfsDlError(sqlite3_vfs *, int size, char *message)
{
    g_system->xDlError(g_system, size, message);
}
void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_system->xDlSym(g_system, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *, void *handle)
{
    g_system->xDlClose(g_system, handle);
}
int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return g_system->xRandomness(g_system, size, out);
}
int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return g_system->xSleep(g_system, microseconds);
}
int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return g_system->xGetLastError ? g_system->xGetLastError(g_system, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    // A moment of 1000 (one second into 1970) gives 210866760001000.
    if (t_momentMs != kNoMoment) {
        *out = kUnixEpochJulianMs + t_momentMs;
        return SQLITE_OK;
    }
    if (g_system->iVersion >= 2 && g_system->xCurrentTimeInt64)
        return g_system->xCurrentTimeInt64(g_system, out);
    double days = 0;
    const int rc = g_system->xCurrentTime(g_system, &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}
int vfsCurrentTime(sqlite3_vfs *vfs, double *out)
{
    sqlite3_int64 ms = 0;
    // Goes through the integer clock so that both forms agree; 1970-01-01 00:00 UTC comes out as
    // day 2440587.5.
    const int rc = vfsCurrentTimeInt64(vfs, &ms);
    *out = double(ms) / 86400000.0;
    return rc;
}

} // namespace

DocumentTime::DocumentTime(const QDateTime &moment)
    : m_previous(t_momentMs)
{
    t_momentMs = moment.toMSecsSinceEpoch();
}

DocumentTime::~DocumentTime()
{
    // Instances must go in reverse order of creation, on the thread that made them, or an outdated
    // moment comes back.
    t_momentMs = m_previous;
}

void DocumentTime::set(const QDateTime &moment)
{
    t_momentMs = moment.toMSecsSinceEpoch();
}

const char *DocumentTime::vfsName()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        g_system = sqlite3_vfs_find(nullptr);
        g_vfs.iVersion = 2;
        // The engine allocates this many bytes per file, and the system's xOpen fills them.
        g_vfs.szOsFile = g_system->szOsFile;
        g_vfs.mxPathname = g_system->mxPathname;
        g_vfs.zName = "qelbo";
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // The 0 keeps the system's layer the default, so connections that don't name this one keep
        // the real clock.
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

QString DocumentTime::currentUtcText()
{
    if (t_momentMs == kNoMoment)
        return {};
    return QDateTime::fromMSecsSinceEpoch(t_momentMs, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
