#include "core/storage/lock_wait.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

namespace LockWait {
namespace {

struct ThreadState {
    Observer observer;
    bool waited = false;
    QElapsedTimer since;
};

ThreadState &state()
{
    thread_local ThreadState s;
    return s;
}

// count is how many times this lock was already waited for: the first call starts the clock and the
// note, later ones sleep a little longer each, up to 25 ms, until the time is up.
int busyHandler(void *, int count)
{
    ThreadState &s = state();
    if (count == 0) {
        s.since.start();
        if (!s.waited) {
            s.waited = true;
            if (s.observer)
                s.observer(true);
        }
    }
    if (s.since.elapsed() >= kLockWaitMs)
        return 0;
    QThread::msleep(ulong(qMin(count + 1, 25)));
    return 1;
}

} // namespace

void waitForLocks(sqlite3 *db)
{
    sqlite3_busy_handler(db, &busyHandler, nullptr);
}

void setObserver(Observer observer)
{
    state().observer = std::move(observer);
}

void finished()
{
    ThreadState &s = state();
    if (!s.waited)
        return;
    s.waited = false;
    if (s.observer)
        s.observer(false);
}

} // namespace LockWait
