// The ordinary-task backend: tasks kept as sections of the scheduled-tasks file, run by crond through the
// scheduler's lines of "/etc/crontab". Its operations, and what they share about the store.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/internal.h"
#include "zuvocore/szlist.h"
#include "zuvosched/sched_backend.h"

extern "C" {
// The store. get_by_id: 1 found, 0 absent, -1. list: the number of tasks appended, -1. next_id: 0, -1.
// save (a task, or NULL to remove the section of id): 1 changed, 0 nothing to remove, -1.
int zuvoschedule_get_by_id(long id, ZUVO_SCHED_TASK *pTask);
int zuvoschedule_list(ZUVO_SCHED_TASK **pTaskList, ZUVO_SCHED_TASK_FILTER filter);
int zuvoschedule_next_id(long *pID);
int zuvoschedule_save(long id, const ZUVO_SCHED_TASK *pTask);

// The operations of the backend record. delete: 1 removed, 0 none, -1; the others 0 or -1.
int zuvoschedule_get_default(ZUVO_SCHED_TASK *pTask);
int zuvoschedule_create(ZUVO_SCHED_TASK *pTask);
int zuvoschedule_edit(ZUVO_SCHED_TASK *pTask);
int zuvoschedule_delete(long id);
int zuvoschedule_sync(void);
int zuvoschedule_run(ZUVO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment);
// Rewrites the scheduler's lines of "/etc/crontab" from the enabled tasks of the list, in list order. 0; -1.
int zuvoschedule_crontab_sync(const ZUVO_SCHED_TASK *pTaskList);
}

namespace zuvo::sched::store {

// The working copy that every read uses, and the persistent master that every save writes first.
inline constexpr char kWorkingCopy[] = "/tmp/scheduled_tasks";
inline constexpr char kMaster[] = "/usr/zuvo/etc/scheduled_tasks";
// The folder of the master: the lock of the store's changes is taken on it.
inline constexpr char kMasterDir[] = "/usr/zuvo/etc";
// The program that crond starts for a task; the scheduler's crontab lines are those that name it.
inline constexpr char kTaskRunner[] = "/tmp/zuvoschedtask";

// Makes the working copy usable before it is read. A missing one is made as a copy of the master, so that
// a fresh "/tmp" (at start-up) shows the master's tasks to reads, new ids and saves alike; without a master
// the store is empty. A working copy that is not a regular file of root, that anyone but root may write, or
// that has a second name, is refused: root runs the commands it holds. pSt gets the status of the working copy when there is one.
// 1 present; 0 the store is empty (no working copy made); -1 (logged) with 0xD900 (refused) or the code of
// the failed read or copy.
int OpenWorkingCopy(struct stat *pSt);

// Reads the whole file. 1; 0 when it does not exist (0x0900); -1 with 0x0900 or 0x0A00.
int ReadWholeFile(const char *szPath, std::string &content);

// Holds the store's lock, so that two processes that change the store one after the other never start from
// the same old content (the second would drop the first's change, or give the same new id). The lock is
// taken once per process and counted, so an operation may call another that takes it too.
class Lock {
public:
    Lock() = default;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock();
    // 0; -1 with 0x0900 (the master's folder cannot be opened) or 0x0400. With orNoStore, a missing folder
    // of the master is 0 without a lock: no store can change there either (for the writers of other files
    // that the store's changes touch, such as the power schedules and the crontab).
    int Take(bool orNoStore = false);

private:
    bool held_ = false;
};

// The pairs of every section of a file in one read: for each header name, the pairs of the first section of
// that name, as ZUVLCFileGetSection gives them.
using SectionPairs = std::vector<std::pair<std::string, std::string>>;
using Sections = std::unordered_map<std::string, SectionPairs>;
// 0; -1 with 0x0900 or 0x0A00.
int ReadSections(const char *szFile, Sections &sections);

// The section names of the working copy, in file order, into names. The number of names; -1 with 0x0200 or
// the code of the read.
int SectionNames(zuvo::core::UniqueMalloc<ZUVLSZLIST> &names);

// The section name of a task id.
inline std::string SectionName(long id)
{
    return std::to_string(id);
}

} // namespace zuvo::sched::store
