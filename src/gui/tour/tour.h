#pragma once

class Database;
class QWidget;
class Storage;
class TourOverlay;

// The settings key that marks the tour as shown on this database.
inline constexpr char kTourDoneKey[] = "tour_done";

// True unless the tour has been started on this database before. Runs on the storage thread.
bool shouldShowTour(Database &db);

// Starts the tour over window at its first step and marks it as shown on the database, without
// waiting for the write: from this moment it counts as done, however it ends. A replay ignores the
// mark. The overlay deletes itself when the tour ends.
TourOverlay *startTour(Storage &storage, QWidget *window, bool owner);
