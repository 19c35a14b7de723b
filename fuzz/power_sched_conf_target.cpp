// The power schedule file "/etc/power_sched.conf": both lists read, every power task listed and looked up, and
// a save that rewrites one list and keeps the other.
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "zuvosched/sched_autopower.h"
#include "zuvosched/sched_store.h"

int zuvo::fuzz::PowerSchedConf(const uint8_t *data, size_t size)
{
    WriteInput("/etc/power_sched.conf", data, size);
    ZUVO_AUTOPOWER_SCHED entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
    ZUVOAutoPowerConfGet(0, ZUVO_AUTOPOWER_MAX_ENTRIES, entries);
    ZUVOAutoPowerConfGet(1, ZUVO_AUTOPOWER_MAX_ENTRIES, entries);

    ZUVO_SCHED_TASK *list = nullptr;
    zuvoautopower_list(&list, nullptr);
    long id = list != nullptr ? list->id : 71270630;
    ZUVOSchedTaskListFree(&list);
    ZUVO_SCHED_TASK *task = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
    if (zuvoautopower_get_by_id(id, task) == 1) {
        zuvoautopower_save(id, task);
    }
    zuvoautopower_save(id, nullptr);
    std::free(task);
    return 0;
}
