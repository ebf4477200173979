#include "gui/shell/nav_entries.h"

#include "core/base/texts.h"

const QList<NavEntry> &navEntries()
{
    static const QList<NavEntry> entries {
        { QStringLiteral("/stock"), texts::nav::stock(), QStringLiteral("package"), Qt::Key_F1,
            QStringLiteral("F1"), false },
        { QStringLiteral("/pos"), texts::nav::pos(), QStringLiteral("shopping-cart"), Qt::Key_F2,
            QStringLiteral("F2"), false },
        { QStringLiteral("/history"), texts::nav::history(), QStringLiteral("history"), Qt::Key_F3,
            QStringLiteral("F3"), false },
        // The owner's list of cash shifts sits beside the history it is counted from.
        { QStringLiteral("/shifts"), texts::shift::nav(), QStringLiteral("cash-drawer"), Qt::Key_F5,
            QStringLiteral("F5"), true },
        // Counting is for both roles: the owner starts and posts, anyone counts. F6 to F10 belong to
        // the cash desk's own actions, so the count takes the next free key.
        { QStringLiteral("/stocktake"), texts::stocktake::nav(), QStringLiteral("scan-barcode"), Qt::Key_F11,
            QStringLiteral("F11"), false },
        { QStringLiteral("/reports"), texts::nav::reports(), QStringLiteral("chart-column"), Qt::Key_F4,
            QStringLiteral("F4"), true },
    };
    return entries;
}

const NavEntry &settingsEntry()
{
    static const NavEntry entry { QStringLiteral("/settings"), texts::nav::settings(),
        QStringLiteral("settings"), 0, QString(), true };
    return entry;
}

QList<NavEntry> visibleNavEntries(bool owner)
{
    QList<NavEntry> visible;
    for (const NavEntry &e : navEntries()) {
        if (owner || !e.ownerOnly)
            visible << e;
    }
    return visible;
}
