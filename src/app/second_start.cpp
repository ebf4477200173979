#include "app/second_start.h"

#include "core/base/instance_guard.h"
#include "core/base/texts.h"
#include "gui/kit/theme.h"

#include <QDir>
#include <QMessageBox>

bool refuseSecondStart(InstanceGuard &instance)
{
    const InstanceGuard::Outcome outcome = instance.acquire();
    if (outcome == InstanceGuard::Outcome::ReadOnlyFolder) {
        Theme::instance();
        QMessageBox::warning(nullptr, texts::appName(),
            texts::app::profileReadOnly(QDir::toNativeSeparators(instance.profileDir())));
        return true;
    }
    if (outcome != InstanceGuard::Outcome::AlreadyRunning)
        return false;
    instance.askToRaise();
    // In the program's own scheme and fonts, as the window it points to.
    Theme::instance();
    QMessageBox::information(nullptr, texts::appName(), texts::app::alreadyRunning());
    return true;
}
