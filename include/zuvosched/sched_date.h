// The next trigger time of a task and the small date functions beside it: the current local date, date
// comparison and normalisation, parsing of date and time texts, and the process's random seed.
#pragma once

#include <stdint.h>

#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// A local date and time.
typedef struct _tag_ZUVO_SCHED_DATE {
    int32_t year;    // four digits
    int32_t month;   // 1-12
    int32_t day;     // day of the month
    int32_t weekday; // 0 Sunday ... 6 Saturday
    int32_t hour;
    int32_t minute;
} ZUVO_SCHED_DATE;

// The text of a task that will not run again.
#define ZUVO_SCHED_NO_TRIGGER "N/A"

// Sets the task's "next trigger time" to the local date and time of its next run ("%04u-%02u-%02u %02u:%02u"),
// or "N/A" for a one-time task that will not run again. 0; -1 (the field is then left as it was).
int ZUVOSchedTaskNextTriggerCalc(ZUVO_SCHED_TASK *pTask);
// The local date and time now. 0; -1 with 0x0D00 or 0x2A00.
int ZUVOSchedDateNowGet(ZUVO_SCHED_DATE *pDate);
// Compares year, then month, then day as unsigned numbers: -1, 0 or 1; -1 with 0x0D00 for NULL.
int ZUVOSchedDateCompare(const ZUVO_SCHED_DATE *pDate1, const ZUVO_SCHED_DATE *pDate2);
// Makes year, month and day a calendar date (a day past the month's end carries into the next month, month 13
// into the next year) and fills in the weekday; hour and minute stay. 0; -1 with 0x0D00 or 0x2A00.
int ZUVOSchedDateNormalize(ZUVO_SCHED_DATE *pDate);
// Sets hour and minute from "H:M" (one or two digits, a colon, more digits). 0; -1 with 0x4000 or 0x0D00.
int ZUVOSchedTimeParse(const char *szTimeOrg, ZUVO_SCHED_DATE *pDate);
// Sets year, month and day from "YYYY/M/D" (month of one or two digits). 0; -1 with 0x4000 or 0x0D00.
int ZUVOSchedDateParse(const char *szDateOrg, ZUVO_SCHED_DATE *pDate);
// Seeds random() once per process with the current time plus the process id.
void ZUVOSchedRandomSeed(void);

#ifdef __cplusplus
}
#endif
