// The scheduled-tasks file: the listing of every task, the read of the first section by its id, the new id,
// and a save that rewrites one section of the file and removes another.
#include <cstdlib>
#include <sys/stat.h>

#include "fuzz/fuzz_target.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvosched/sched_store.h"

int zuvo::fuzz::TaskStore(const uint8_t *data, size_t size)
{
    using namespace zuvo::sched::store;
    mkdir("/usr/zuvo", 0755);
    mkdir(kMasterDir, 0755);
    WriteInput(kWorkingCopy, data, size);
    WriteInput(kMaster, data, size);

    ZUVO_SCHED_TASK *list = nullptr;
    zuvoschedule_list(&list, nullptr);
    long first = list != nullptr ? list->id : 1;
    ZUVOSchedTaskListFree(&list);
    long id = 0;
    zuvoschedule_next_id(&id);

    ZUVO_SCHED_TASK *task = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
    if (zuvoschedule_get_by_id(first, task) == 1) {
        task->id = static_cast<int32_t>(id);
        zuvoschedule_save(id, task);
    }
    zuvoschedule_save(first, nullptr);
    std::free(task);
    return 0;
}
