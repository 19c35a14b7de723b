// Appends the ordinary tasks of the working copy that pass filter (NULL: all) behind the last task of the list
// at *pTaskList, in reverse file order, each with its next trigger time. A section whose keys are incomplete or
// do not convert is logged and left out. The file is read twice whatever the number of tasks: once for the
// section names, once for every section's pairs.
// Returns the number of tasks appended (0 with the list untouched); -1 with 0x0D00, 0xD900 (a working copy that
// others could have written), 0x0200, or the code of the failed read (nothing is appended).
#include <cstdlib>
#include <syslog.h>

#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_date.h"
#include "zuvosched/sched_store.h"

using namespace zuvo::sched::store;

namespace {

// A local chain that releases its tasks unless handed over.
struct Chain {
    ZUVO_SCHED_TASK *head = nullptr;
    ~Chain() { ZUVOSchedTaskListFree(&head); }
};

// The task of one section's pairs, or NULL (logged) when they do not make one. Sets *pNoMemory on an
// allocation failure.
ZUVO_SCHED_TASK *TaskOf(const std::string &name, const SectionPairs *pairs, ZUVLSZHASH **ppHash, bool *pNoMemory)
{
    ZUVLCSzHashRemoveAll(*ppHash);
    if (pairs != nullptr) {
        for (const auto &[key, value] : *pairs) {
            if (ZUVLCSzHashSetValue(ppHash, key.c_str(), value.c_str()) < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Get section [%s] from [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__,
                                    __LINE__, name.c_str(), kWorkingCopy, ZUVLC_ERR_ARGS);
                return nullptr;
            }
        }
    }
    zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK> task(
        static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK))));
    if (!task) {
        zuvo::platform::Log(LOG_ERR, "%s:%d malloc ZUVO_SCHED_TASK failed. key:[%s]", __FILE_NAME__, __LINE__,
                            name.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        *pNoMemory = true;
        return nullptr;
    }
    if (ZUVOSchedTaskFromHash(task.get(), *ppHash) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Init task from hash failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return nullptr;
    }
    if (ZUVOSchedTaskNextTriggerCalc(task.get()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to obtain next trigger time. id:[%ld]. " ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, static_cast<long>(task->id), ZUVLC_ERR_ARGS);
        return nullptr;
    }
    return task.release();
}

} // namespace

int zuvoschedule_list(ZUVO_SCHED_TASK **pTaskList, ZUVO_SCHED_TASK_FILTER filter)
{
    ZUVLC_CHECK_ARG_TEXT(pTaskList != nullptr, "((void *)0) != pTaskList", -1);
    struct stat st;
    int present = OpenWorkingCopy(&st);
    if (present <= 0) {
        return present;
    }
    zuvo::core::UniqueMalloc<ZUVLSZLIST> names;
    int count = SectionNames(names);
    if (count <= 0) {
        return count;
    }
    zuvo::core::UniqueMalloc<ZUVLSZHASH> hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        return -1;
    }
    Sections sections;
    if (ReadSections(kWorkingCopy, sections) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Read sections from [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            kWorkingCopy, ZUVLC_ERR_ARGS);
        return -1;
    }

    Chain kept;
    int added = 0;
    ZUVLSZHASH *pHash = hash.release();
    struct HashHolder {
        ZUVLSZHASH **pp;
        ~HashHolder() { std::free(*pp); }
    } holder{&pHash};
    for (int i = 0; i < count; ++i) {
        std::string name = ZUVLCSzListGet(names.get(), i);
        auto found = sections.find(name);
        bool noMemory = false;
        ZUVO_SCHED_TASK *task = TaskOf(name, found != sections.end() ? &found->second : nullptr, &pHash, &noMemory);
        if (noMemory) {
            return -1;
        }
        if (task == nullptr) {
            continue;
        }
        if (filter != nullptr && filter(task) == 0) {
            std::free(task);
            continue;
        }
        task->backend = ZUVO_SCHED_BACKEND_SCHEDULE;
        task->pNext = kept.head;
        kept.head = task;
        ++added;
    }
    if (kept.head != nullptr) {
        ZUVO_SCHED_TASK **tail = pTaskList;
        while (*tail != nullptr) {
            tail = &(*tail)->pNext;
        }
        *tail = kept.head;
        kept.head = nullptr;
    }
    return added;
}
