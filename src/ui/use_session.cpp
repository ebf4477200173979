#include "ui/use_session.h"

#include "ui/app_shell.h"

#include <QWidget>

bool isOwner(const Session &session)
{
    return session.user.role == QLatin1String("owner");
}

const Session *useSession(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *shell = qobject_cast<const AppShell *>(w))
            return &shell->session();
    }
    // Overlays (dialogs, drawers) hang off the window rather than off the layout.
    if (widget) {
        if (auto *shell = widget->window()->findChild<AppShell *>())
            return &shell->session();
    }
    return nullptr;
}
