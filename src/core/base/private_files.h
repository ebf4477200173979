#pragma once

#include <QString>

// The profile holds the password verifiers and every sale: its files are readable by their owner only
// (0600) and its folders enterable by their owner only (0700). Files the engine creates itself (the
// journal, the WAL and its index) take the mode of the database file beside them, so creating that
// file private first is enough for them. Elsewhere than on Unix these do nothing but create.
namespace privateFiles {

// Creates the folder (and any missing parents) and makes the folder itself 0700; a folder already
// there is left as it is. False when it could not be created.
bool makeFolder(const QString &path);
// Creates an empty file 0600 when none is there; an existing file is tightened instead.
void makeFile(const QString &path);
// Narrows an existing file to 0600 or folder to 0700; what is missing is left missing.
void tighten(const QString &path);
// Tightens a whole profile left by an earlier release: the configuration folder and each file in it,
// the backups folder and each copy, and the application's data folder that holds the backups.
void tightenProfile(const QString &configFolder, const QString &backupsFolder);

} // namespace privateFiles
