#pragma once

#include <QString>

#include <exception>

// The engine failures a user can do something about: a full disk, a file that may not be written, a
// disk that fails to read or write. Each has its own sentence, written to follow a screen's "could not
// ..." words; every other failure keeps the engine's own words.
enum class StorageFailure { Other, DiskFull, ReadOnly, DiskError };

// What kind of failure an engine result code (primary or extended) stands for.
StorageFailure storageFailureOf(int sqliteCode);

// The text a failed storage call hands to its screen: the sentence of the kinds above when the engine
// itself failed that way, the exception's own text otherwise.
QString storageFailureText(const std::exception &e);
