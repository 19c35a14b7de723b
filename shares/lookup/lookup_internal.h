// Shared internals of the share lookups: the smb lock taken shared around a read of the share cache.
#pragma once

#include <functional>

#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::lookup {

// Takes the smb lock shared without waiting on a change for more than 5 seconds, opens the live cache, runs
// read on it, closes the cache and releases the lock. The lock is released on every path; a failed release
// records 0x0500 and leaves the result as read gave it. read's result; -1 with 0x0400 (lock) or 0x0900.
int WithShareCache(const std::function<int(ZUVOSHAREDB *)> &read);

// Called for each listed name with ZUVOShareDBGet's result and the record it read (valid only during the
// call; the error record tells why a read failed). False ends the walk.
using ShareReadFn = std::function<bool(const char *szName, int rc, const ZUVOSHARE *pShare)>;

// Pushes the names of the shares that match the type mask into *ppNames as ZUVOShareEnum does, then reads
// each one's record through the same opening of the cache, in list order. The number pushed; -1 as
// ZUVOShareEnum (the walk then made no call).
int ShareEnumRead(ZUVLSZLIST **ppNames, int mask, const ShareReadFn &each);

} // namespace zuvo::shares::lookup
