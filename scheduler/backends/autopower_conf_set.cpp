// Replaces the power-on (isOff 0) or power-off list of "/etc/power_sched.conf" and keeps the other: the whole
// file is written anew, power-on list first, into a temporary file beside it that is synced and renamed over
// it, so that a failure leaves the old file whole. A missing file or a missing header of the other list is an
// empty other list; another failure to read it fails the call rather than drop that list.
// Returns the number of entries written in both lists; -1 (the file unchanged).
#include <sys/stat.h>
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

using namespace zuvo::sched::autopower;

int ZUVOAutoPowerConfSet(int isOff, int count, const ZUVO_AUTOPOWER_SCHED *entries)
{
    ZUVLC_CHECK_ARG(count >= 0 && (entries != nullptr || count == 0), -1);
    ZUVO_AUTOPOWER_SCHED other[ZUVO_AUTOPOWER_MAX_ENTRIES];
    int otherCount = GetListOrEmpty(!isOff, ZUVO_AUTOPOWER_MAX_ENTRIES, other);
    if (otherCount < 0) {
        return -1;
    }
    struct stat st;
    bool exists = stat(kConf, &st) == 0;
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kConf, exists ? &st : nullptr) < 0) {
        return -1;
    }
    const ZUVO_AUTOPOWER_SCHED *on = isOff ? other : entries;
    const ZUVO_AUTOPOWER_SCHED *off = isOff ? entries : other;
    int onCount = isOff ? otherCount : count;
    int offCount = isOff ? count : otherCount;
    if (AutoPowerConfSectionWrite(rewrite.Stream(), 0, onCount, on) < 0 ||
        AutoPowerConfSectionWrite(rewrite.Stream(), 1, offCount, off) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (rewrite.Commit() < 0) {
        return -1;
    }
    return onCount + offCount;
}
