// What the space locks share.
#pragma once

#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_lock.h"

namespace zuvo::storage::detail {

inline constexpr const char kSpaceLockDir[] = "/tmp/space/lock";

}  // namespace zuvo::storage::detail
