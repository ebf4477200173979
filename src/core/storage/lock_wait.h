#pragma once

#include <functional>

struct sqlite3;

// Waiting for a lock another program holds, so that the wait can be said while it lasts instead of
// passing as seconds of silence. A connection opened with waitForLocks() waits up to kLockWaitMs for
// each lock, as a busy timeout would, and tells the thread's observer when a wait begins; whoever
// runs the statements tells it when the work that waited is over.
namespace LockWait {

constexpr int kLockWaitMs = 5000;

// waiting(true) when a statement of this thread starts waiting, waiting(false) from finished().
using Observer = std::function<void(bool waiting)>;

// Installs the waiting busy handler on a connection.
void waitForLocks(sqlite3 *db);
// The observer of the calling thread (the storage thread); an empty one stops the notes.
void setObserver(Observer observer);
// The work that may have waited is over: says so once if a wait began since the last call.
void finished();

} // namespace LockWait
