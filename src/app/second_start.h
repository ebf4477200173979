#pragma once

class InstanceGuard;

// A start on a profile that another running copy holds: asks that copy to bring its window forward,
// tells the user why no window opens here and returns true, so that main() leaves with 0 before the
// database or its backups are touched. A profile folder that takes no writes, found through a lock its
// gone owner left there, is said as such and ends the start the same way. False when this start owns
// the profile (or runs without a lock file) and goes on.
bool refuseSecondStart(InstanceGuard &instance);
