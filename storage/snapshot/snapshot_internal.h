// What the snapshot-origin functions share: the volume number of a volume path and the dmsetup runner.
#pragma once

#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/snapshot.h"

namespace zuvo::storage::detail {

inline constexpr const char kDmsetup[] = "/sbin/dmsetup";
inline constexpr const char kSnapOriginMarker[] = "/tmp/snap-origin-module-init";

// N of "/volume<N>" (digits only, N of 1 or more), else -1.
int SnapOriginVolumeNumber(const char *szVolumePath);

// Runs dmsetup with its arguments (no shell), the table line, when given, on its standard input, and its
// output and errors to "/dev/null". 0 when it exited 0; -1 when it could not run, was killed or failed.
int SnapOriginDmRun(const char *szSub, const char *szName, const char *szTable);

// The table line of a snapshot-origin target over szDev of sectors, "" when the device's name could add
// fields or lines of its own to the table (a blank or a control character).
std::string SnapOriginTable(long long sectors, const char *szDev);

}  // namespace zuvo::storage::detail
