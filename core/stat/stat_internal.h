// Shared internals of the file-status area.
#pragma once

#include <time.h>

#include "zuvocore/err.h"
#include "zuvocore/stat.h"

// The creation time of a file whose file system keeps none: the earliest of its modification and change
// times (modification on a tie), or its access time when that is earlier and set.
void ZUVLIFileStatCreateTime(const ZUVOSTAT *pSt, struct timespec *pTime);

namespace zuvo::core::detail {

// True when the seconds say that the file system keeps no creation time.
inline bool CreateTimeUnset(const struct timespec &t)
{
    return t.tv_sec == 0 || t.tv_sec == -1;
}

// The extended stat after its argument checks: call(flags, record) is the kernel call on the path or
// descriptor; when flag 8 finds no creation time, the fallback is computed from the times. 0; -1 with 0x0A00.
template <typename Call> int ExtStatWithFallback(Call call, int flags, ZUVOSTAT *pSt)
{
    if (call(flags, pSt) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (!(flags & ZUVOST_FLAG_CREATE_TIME) || !CreateTimeUnset(pSt->st_crtim)) {
        return 0;
    }
    if (flags & ZUVOST_FLAG_STAT) {
        ZUVLIFileStatCreateTime(pSt, &pSt->st_crtim);
        return 0;
    }
    // The caller did not ask for the times the fallback needs, and its record must not gain them.
    ZUVOSTAT times{};
    if (call(ZUVOST_FLAG_STAT | (flags & ZUVOST_IS_CASELESS), &times) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    ZUVLIFileStatCreateTime(&times, &pSt->st_crtim);
    return 0;
}

// The path forms: follow chooses between stat and lstat.
int ExtStatChecked(const char *szFilePath, int flags, ZUVOSTAT *pSt, bool follow);

} // namespace zuvo::core::detail
