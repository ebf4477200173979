#pragma once

#include <QString>

#include <exception>

// The engine failures a user can meet, each with a sentence of its own that says what to do. Each
// sentence is written to follow a screen's "could not ..." words ("Продажа не проведена: ..."), so it
// starts in lower case; sentenceStart() makes it stand alone (at start, on a screen of its own).
enum class StorageFailure {
    Other, // anything else: a text worded by this codebase, or a failure no user action mends
    Busy, // another program holds the file (busy or locked)
    CannotOpen, // the file or its folder cannot be opened at all
    ReadOnly, // the file may not be written
    ReadOnlyFolder, // the file's folder may not be written (its journal cannot be made)
    NotADatabase, // the file is something else (replaced, overwritten)
    Malformed, // the file is a database whose pages are damaged
    DiskFull,
    DiskError, // the disk fails to read or write
};

// What kind of failure an engine result code (primary or extended) stands for.
StorageFailure storageFailureOf(int sqliteCode);
// The kind of a caught failure: only an engine failure carries a code, Other for everything else.
StorageFailure storageFailureOf(const std::exception &e);

// The sentence of a kind; empty for Other, which has none.
QString storageFailureSentence(StorageFailure kind);
// The kind back from a text a storage call delivered (Storage::run hands screens text only): the kind
// whose sentence the text ends with, so that a screen's own words before it do not matter; Other
// when none does.
StorageFailure storageFailureOfText(const QString &text);

// The text a failed storage call hands to its screen: the sentence of its kind when the engine itself
// failed, the exception's own text otherwise. The engine's words are for the log only: logged here.
QString storageFailureText(const std::exception &e);

// The same sentence made to stand on its own: upper-case first letter.
QString sentenceStart(const QString &text);
