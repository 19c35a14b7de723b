// Stores the entry of pTask in the list of id's kind (on or off comes from the id, never from the task): it
// replaces the entry whose id is id, or is appended when there is none. Without a task the entry of id is
// removed and the later ones move up. An addition to a full list is refused, since every read stops at the
// list's limit and the next rewrite would drop the entry beyond it.
// A list without its header in the file is an empty list. The store's lock is held from the read to the
// rewrite.
// Returns 1 when the list was rewritten; 0 for an id that is no power id, or no entry to remove; -1 (logged)
// with the code of the failed read, conversion or write, or 0x0D00 for a full list.
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

using namespace zuvo::sched::autopower;

int zuvoautopower_save(long id, ZUVO_SCHED_TASK *pTask)
{
    int isOff = 0;
    if (zuvoautopower_id_decode(id, nullptr, &isOff) == 0) {
        return 0;
    }
    // The read and the rewrite of the list are one change of the store: another writer in between would
    // lose its entry.
    zuvo::sched::store::Lock lock;
    if (lock.Take(true) != 0) {
        return -1;
    }
    ZUVO_AUTOPOWER_SCHED entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
    int count = ReadList(isOff, entries, __FILE_NAME__, __LINE__, true);
    if (count < 0) {
        return -1;
    }
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
        if (IdOf(entries[i], isOff) == id) {
            found = i;
        }
    }
    if (pTask != nullptr) {
        ZUVO_AUTOPOWER_SCHED e;
        if (zuvoautopower_task_to_psched(&e, pTask) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Convert to autopower schedule failed. ", __FILE_NAME__, __LINE__);
            return -1;
        }
        if (found < 0) {
            if (count >= ZUVO_AUTOPOWER_MAX_ENTRIES) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Too many power schedules. num:[%d]", __FILE_NAME__, __LINE__,
                                    count);
                ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
                return -1;
            }
            found = count++;
        }
        entries[found] = e;
    } else {
        if (found < 0) {
            return 0;
        }
        for (int i = found; i + 1 < count; ++i) {
            entries[i] = entries[i + 1];
        }
        --count;
    }
    if (ZUVOAutoPowerConfSet(isOff, count, entries) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOAutoPowerConfSet failed. num:[%d] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, count, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 1;
}
