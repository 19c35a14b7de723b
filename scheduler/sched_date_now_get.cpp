// The local date and time now. Returns 0; -1 with 0x0D00 (NULL) or 0x2A00 (no local time for the clock).
#include <cstdint>
#include <ctime>
#include <syslog.h>

#include "core/internal.h"
#include "platform/clock.h"
#include "scheduler/sched_internal.h"
#include "zuvosched/sched_date.h"

int ZUVOSchedDateNowGet(ZUVO_SCHED_DATE *pDate)
{
    ZUVLC_CHECK_ARG_TEXT(pDate != nullptr, "((void *)0) != pDate", -1);
    time_t now = zuvo::platform::Now();
    struct tm tm {};
    // A year beyond the 32-bit field is a time without a date here, as one beyond the C library's is.
    if (localtime_r(&now, &tm) == nullptr || !zuvo::sched::DateFromTm(tm, pDate)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        zuvo::platform::Log(LOG_ERR, "%s:%d localtime failed. %m", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
