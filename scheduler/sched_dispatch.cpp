// What the dispatchers share: the table initialisation they start with, the hand-over of a task to a backend's
// operation with its failure lines, and the date of a broken-down local time.
#include <cstdint>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"

// Finds the backend a task names, calls one of its operations through a member pointer and hands
// back the result. Once the table is built, DispatchInit costs only a flag test; after a failure
// the next call builds it anew. DateFromTm shares no state with either.
bool zuvo::sched::DispatchInit()
{
    if (ZUVOSchedBackendInit() < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Init backend failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return false;
    }
    return true;
}

// A missing backend and a failing operation can both give -1; *pNoBackend is true only for the
// first.
int zuvo::sched::DispatchTask(ZUVO_SCHED_TASK *pTask, int (*ZUVO_SCHED_BACKEND::*op)(ZUVO_SCHED_TASK *),
                              const char *szOp, bool *pNoBackend)
{
    *pNoBackend = false;
    int pos = 0;
    const ZUVO_SCHED_BACKEND *b = FindBackend(pTask->backend, op, &pos);
    if (b == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d No %s backend (%ld) is found for task [%ld] ", __FILE_NAME__, __LINE__,
                            szOp, static_cast<long>(pTask->backend), static_cast<long>(pTask->id));
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        *pNoBackend = true;
        return -1;
    }
    int ret = (b->*op)(pTask);
    if (ret < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to %s for backend [%ld] id:[%ld] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, szOp, static_cast<long>(pos), static_cast<long>(pTask->id), ZUVLC_ERR_ARGS);
    }
    return ret;
}

bool zuvo::sched::DateFromTm(const struct tm &tm, ZUVO_SCHED_DATE *pDate)
{
    // Tested before the addition can overflow and before any write, so a refusal leaves *pDate
    // untouched: 2147481747 still gives year 2147483647, one more is refused.
    if (tm.tm_year > INT32_MAX - 1900) {
        return false;
    }
    pDate->year = tm.tm_year + 1900;
    // tm_mon counts from 0, so January becomes 1; the weekday keeps 0 for Sunday.
    pDate->month = tm.tm_mon + 1;
    pDate->day = tm.tm_mday;
    pDate->weekday = tm.tm_wday;
    pDate->hour = tm.tm_hour;
    pDate->minute = tm.tm_min;
    return true;
}
