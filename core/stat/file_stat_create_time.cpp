/*
 * Derives a substitute creation time as the earliest usable time of a stat record.
 */
#include "core/stat/stat_internal.h"

namespace {

bool Earlier(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

} // namespace

void ZUVLIFileStatCreateTime(const ZUVOSTAT *pSt, struct timespec *pTime)
{
    struct timespec t = Earlier(pSt->st_ctim, pSt->st_mtim) ? pSt->st_ctim : pSt->st_mtim;
    // Seconds of 0 or -1 mean unset here and would otherwise win as the earliest.
    if (!zuvo::core::detail::CreateTimeUnset(pSt->st_atim) && Earlier(pSt->st_atim, t)) {
        t = pSt->st_atim;
    }
    *pTime = t;
}
