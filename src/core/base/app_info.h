#pragma once

#include <QString>

class QCoreApplication;

// Reverse-domain identifier; it names the per-user configuration folder.
inline constexpr char kAppId[] = "ru.qelbo.desktop";
inline constexpr char kAppName[] = "Qelbo";
inline constexpr char kAppDescription[] = "Qelbo desktop app";

// Sets name, version and identifier on the application object.
void applyAppInfo(QCoreApplication &app);

// Qt's own texts (the file chooser's labels and buttons, the standard buttons of a message box) in
// Russian, like the rest of the program, and Russian as the default locale for the numbers, dates and
// month names Qt's widgets write. False when Qt's translations are not installed; those texts then
// stay in English.
bool installQtTranslation(QCoreApplication &app);

// The per-user configuration folder: qelbo.db and settings.ini live here. Tests may point it
// elsewhere with setAppConfigDirForTesting.
QString appConfigDir();
void setAppConfigDirForTesting(const QString &dir);
