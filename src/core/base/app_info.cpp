#include "core/base/app_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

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
    if (qobject_cast<QGuiApplication *>(&app)) {
        QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kAppName));
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
    }
}

QString appConfigDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QString::fromLatin1(kAppId));
}

void setAppConfigDirForTesting(const QString &dir)
{
    overrideDir() = dir;
}
