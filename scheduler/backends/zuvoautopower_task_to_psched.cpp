// The entry of a task: enabled when its state is 1, a weekday bit for every character of its week text other
// than '0', its run hour and minute. A time that no clock shows is refused: the file would keep it cut to its
// bits while the task's id keeps it whole, so the task would name no entry, and crond refuses such a line.
// Returns 0; -1 with 0x0D00 (NULL argument, hour above 23 or minute above 59).
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

int zuvoautopower_task_to_psched(ZUVO_AUTOPOWER_SCHED *pSched, const ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pSched != nullptr, "((void *)0) != pSched", -1);
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "NULL != pTask", -1);
    if (pTask->runHour > 23 || pTask->runMin > 59) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Invalid time for power [%u:%u]", __FILE_NAME__, __LINE__,
                            pTask->runHour, pTask->runMin);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_AUTOPOWER_SCHED e{};
    e.enabled = pTask->state == ZUVO_SCHED_STATE_ENABLED ? 1 : 0;
    for (int i = 0; i < 7 && pTask->szWeek[i] != '\0'; ++i) {
        if (pTask->szWeek[i] != '0') {
            e.mask |= static_cast<uint8_t>(1 << i);
        }
    }
    e.hour = static_cast<uint8_t>(pTask->runHour);
    e.minute = static_cast<uint8_t>(pTask->runMin);
    *pSched = e;
    return 0;
}
