// The smb lock and the share cache around one read.
#include "core/internal.h"
#include "shares/lookup/lookup_internal.h"
#include "zuvocore/lock.h"

namespace zuvo::shares::lookup {

namespace {

constexpr unsigned kSmbLock = 0x40;
constexpr int kLockWaitSec = 5;

} // namespace

int WithShareCache(const std::function<int(ZUVOSHAREDB *)> &read)
{
    // A take that fails holds no reference, so only a lock that was taken is given back: releasing after a
    // failed take would drop a reference an outer caller of this process holds.
    if (ZUVLCFileLock(kSmbLock | ZUVLC_LOCK_SHARED, kLockWaitSec) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    int r = -1;
    ZUVOSHAREDB *db = ZUVOShareDBOpenDefault();
    if (db == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
    } else {
        r = read(db);
        // The code a failed read recorded is what the caller is told, not the close's.
        const int code = ZUVLCErrGet();
        const char *file = ZUVLCErrGetFile();
        const int line = ZUVLCErrGetLine();
        ZUVOShareDBClose(db);
        if (r < 0) {
            ZUVLCErrSetEx(code, file, line);
        }
    }
    if (ZUVLCFileUnlock(kSmbLock) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
    }
    return r;
}

} // namespace zuvo::shares::lookup
