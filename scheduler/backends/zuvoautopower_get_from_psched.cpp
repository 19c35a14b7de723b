// Sets the fields of a power task that its entry decides: state, week text and type (daily for every day, else
// weekly), run hour, last work hour and minute, no repeat, the fixed flags, the application texts of power on
// or off, and the power backend. Name, id and next trigger time are the caller's.
// Returns 0; -1 with 0x0D00 for a NULL argument.
#include <cstdio>

#include "scheduler/backends/backend_zuvoautopower.h"

int zuvoautopower_get_from_psched(ZUVO_SCHED_TASK *pTask, const ZUVO_AUTOPOWER_SCHED *psched, int isOff)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    ZUVLC_CHECK_ARG_TEXT(psched != nullptr, "NULL != psched", -1);
    pTask->state = psched->enabled == 1 ? ZUVO_SCHED_STATE_ENABLED : ZUVO_SCHED_STATE_DISABLED;
    for (int i = 0; i < 7; ++i) {
        pTask->szWeek[i] = (psched->mask >> i & 1) ? '1' : '0';
    }
    pTask->szWeek[7] = '\0';
    pTask->type = psched->mask == 127 ? ZUVO_SCHED_TYPE_DAILY : ZUVO_SCHED_TYPE_WEEKLY;
    pTask->runHour = psched->hour;
    pTask->lastWorkHour = psched->hour;
    pTask->runMin = psched->minute;
    pTask->repeatHour = 0;
    pTask->canEditOwner = 0;
    pTask->canEditName = 0;
    pTask->canRunTaskSameTime = 1;
    pTask->canRunAppSameTime = 1;
    pTask->listable = 1;
    pTask->canRunFromUI = isOff ? 1 : 0;
    std::snprintf(pTask->szApp, sizeof pTask->szApp, "%s", "ZUVO.VKT.TaskScheduler.AutoPower");
    std::snprintf(pTask->szAppArgs, sizeof pTask->szAppArgs, "power%s", isOff ? "off" : "on");
    std::snprintf(pTask->szAppName, sizeof pTask->szAppName, "%s", "#schedule:power_on_off#");
    std::snprintf(pTask->szAction, sizeof pTask->szAction, "%s",
                  isOff ? "#schedule:power_off#" : "#schedule:power_on#");
    pTask->backend = ZUVO_SCHED_BACKEND_AUTOPOWER;
    return 0;
}
