// What the scheduler's files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <tuple>

#include "zuvocore/szhash.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_date.h"
#include "zuvosched/sched_task.h"

namespace zuvo::sched {

// ZUVOSchedTaskFromHash for a record of which every byte of szCmd from cmdZeroFrom on is known to be zero: only
// the bytes before that bound and before the encoded text's end are cleared behind the command, and the record
// ends as the full clear would leave it. cmdZeroFrom then holds the bound after the fill (the whole field after
// a failure).
int TaskFromHash(ZUVO_SCHED_TASK *pTask, const ZUVLSZHASH *pHash, size_t &cmdZeroFrom);

// Number of rows of parm_table before its end row.
inline int ParmRowCount()
{
    int n = 0;
    while (parm_table[n].szKey != nullptr) {
        ++n;
    }
    return n;
}

} // namespace zuvo::sched

namespace zuvo::sched {

// The process-wide table of registered backends, filled once by ZUVOSchedBackendInit.
struct BackendTable {
    ZUVO_SCHED_BACKEND records[ZUVO_SCHED_MAX_BACKENDS];
    int count;
    bool initialised;
};
extern BackendTable gBackends;

// The first registered backend of id that has the operation op, or NULL; its table position in *pPos.
template <typename Op> const ZUVO_SCHED_BACKEND *FindBackend(long id, Op ZUVO_SCHED_BACKEND::*op, int *pPos)
{
    for (int i = 0; i < gBackends.count; ++i) {
        const ZUVO_SCHED_BACKEND &b = gBackends.records[i];
        if (b.id == id && b.*op != nullptr) {
            *pPos = i;
            return &b;
        }
    }
    return nullptr;
}

} // namespace zuvo::sched

namespace zuvo::sched {

// Initialises the backend table for a dispatcher, logging a failure. true when the table is ready.
bool DispatchInit();

// Hands pTask to the operation op (szOp in log lines) of the first backend of the task's backend id that has it,
// and logs a failure. The operation's result; -1 with 0x2000 and *pNoBackend set when no backend has it.
int DispatchTask(ZUVO_SCHED_TASK *pTask, int (*ZUVO_SCHED_BACKEND::*op)(ZUVO_SCHED_TASK *), const char *szOp,
                 bool *pNoBackend);

// A date from the C library's broken-down local time; false when its year does not fit the 32-bit field.
bool DateFromTm(const struct tm &tm, ZUVO_SCHED_DATE *pDate);

} // namespace zuvo::sched

namespace zuvo::sched {

// Normalised dates already worked out, by the year, month and day asked for: a walk over a whole store asks for
// the same few dates again and again, and each normalisation goes through the C library's time-zone check.
// Only successes are kept, so a date that cannot be normalised fails (and is logged) each time as before.
// The time now is read once too: the tasks of one walk are all seen from the same moment.
class DateCache {
public:
    // As ZUVOSchedDateNormalize.
    int Normalize(ZUVO_SCHED_DATE *pDate);
    // As ZUVOSchedDateNowGet, the first time it succeeds; after that the same time again.
    int Now(ZUVO_SCHED_DATE *pDate);

private:
    std::map<std::tuple<int32_t, int32_t, int32_t>, ZUVO_SCHED_DATE> done_;
    ZUVO_SCHED_DATE now_{};
    bool haveNow_ = false;
};

// As ZUVOSchedTaskNextTriggerCalc, its dates normalised through pDates (NULL: none kept).
int NextTriggerCalc(ZUVO_SCHED_TASK *pTask, DateCache *pDates);

} // namespace zuvo::sched
