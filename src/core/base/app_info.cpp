/*
 * Gives the application object its identity, loads Qt's Russian texts and resolves the
 * configuration folder. appConfigDir looks at the override on each call, so a test has to set it
 * before the code that asks for the path.
 */
#include "core/base/app_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

void applyAppInfo(QCoreApplication &app)
{
    app.setApplicationName(QString::fromLatin1(kAppName));
    app.setApplicationVersion(QStringLiteral(QELBO_VERSION));
    app.setOrganizationDomain(QStringLiteral("qelbo.ru"));
    // The cast gives null for a plain QCoreApplication, so a program without a GUI skips these two
    // settings.
    if (qobject_cast<QGuiApplication *>(&app)) {
        QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kAppName));
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
    }
}

bool installQtTranslation(QCoreApplication &app)
{
    // Qt's own widgets (file choosers, calendars) write numbers, dates and month names in the default
    // locale, which otherwise is whatever the desktop says.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The default locale set above stays Russian even when loading fails.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QString appConfigDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    // Only joins the path; the folder is not created here.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QString::fromLatin1(kAppId));
}

void setAppConfigDirForTesting(const QString &dir)
{
    overrideDir() = dir;
}
