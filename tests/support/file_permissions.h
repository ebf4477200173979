#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Makes the permission bits of files hold for this process even when the tests run as root: the
// capabilities that override them leave the effective set (they stay permitted and come back with
// restore()). Threads started afterwards inherit the reduced set, the storage thread among them.
namespace filePermissions {

inline bool setOverride(bool on)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const __u32 overriding = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective
        = on ? (data[0].effective | (data[0].permitted & overriding)) : (data[0].effective & ~overriding);
    return syscall(SYS_capset, &header, data) == 0;
}

// From now on a 0444 file is read-only and a 0000 file unreadable, for root as well.
inline bool enforce()
{
    return setOverride(false);
}
inline bool restore()
{
    return setOverride(true);
}

} // namespace filePermissions
