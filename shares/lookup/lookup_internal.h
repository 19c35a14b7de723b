// Shared internals of the share lookups: the smb lock taken shared around a read of the share cache.
#pragma once

#include <functional>

#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::lookup {

// Takes the smb lock shared without waiting on a change for more than 5 seconds, opens the live cache, runs
// read on it, closes the cache and releases the lock. The lock is released on every path; a failed release
// records 0x0500 and leaves the result as read gave it. read's result; -1 with 0x0400 (lock) or 0x0900.
int WithShareCache(const std::function<int(ZUVOSHAREDB *)> &read);

} // namespace zuvo::shares::lookup
