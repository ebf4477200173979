/*
 * Redirects the application's configuration directory, but only if the temporary folder was
 * created.
 */
#include "support/config_folder.h"

#include "core/base/app_info.h"

ConfigFolder::ConfigFolder()
{
    if (isValid())
        setAppConfigDirForTesting(path());
}
