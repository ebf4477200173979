#include "app/second_start.h"

#include "core/base/instance_guard.h"
#include "core/base/texts.h"
#include "gui/kit/system_dialogs.h"
#include "gui/kit/theme.h"

bool refuseSecondStart(InstanceGuard &instance)
{
    if (instance.acquire() != InstanceGuard::Outcome::AlreadyRunning)
        return false;
    instance.askToRaise();
    // In the program's own scheme and fonts, as the window it points to.
    Theme::instance();
    systemDialogs::inform(nullptr, texts::appName(), texts::app::alreadyRunning());
    return true;
}
