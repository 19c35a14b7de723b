// The ordinary-task backend: tasks kept as sections of the scheduled-tasks file, run by crond through the
// scheduler's lines of "/etc/crontab". Its operations, and what they share about the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/file/file_internal.h"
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
// that has a second name, is refused: root runs the commands it holds. pSt gets the status of the working copy when
// there is one. 1 present; 0 the store is empty (no working copy made); -1 (logged) with 0xD900 (refused) or the code
// of the failed read or copy.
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

// A file read once for both: its section names in file order, as SectionNames lists them, and for each header
// name where the body of the first section of that name lies in text. Its pairs are those ReadSections gives
// (views into text); they are split only when asked for, so that a store of many tasks is not held twice, once
// as text and once as pairs. Like the pairs of a section reader, they hold no NUL byte: a line is read up to
// its first one.
struct StoreText {
    // The lines after the header up to the next line that opens with '[', or to the end of the text.
    struct Body {
        size_t from = 0;
        size_t to = 0;
    };
    std::string text;
    std::vector<std::string> names;
    std::unordered_map<std::string_view, Body> sections;

    // Calls onPair(key, value) for each pair of body, in file order: each line that is not a comment and splits
    // at its first '=' (as a section reader takes them).
    template <typename OnPair> void ForEachPair(const Body &body, OnPair &&onPair) const
    {
        using namespace zuvo::core::file;
        const std::string_view all = std::string_view(text).substr(0, body.to);
        // Where the next NUL byte is: a body without any is searched once, not line by line.
        size_t nul = all.find('\0', body.from);
        for (size_t at = body.from; at < all.size();) {
            size_t end = all.find('\n', at);
            end = end == std::string_view::npos ? all.size() : end + 1;
            const std::string_view line = all.substr(at, end - at);
            at = end;
            const bool holdsNul = nul < end;
            if (holdsNul) {
                nul = all.find('\0', end);
            }
            std::string_view key;
            std::string_view value;
            if (!IsComment(line) && (holdsNul ? SplitPair(line, key, value) : SplitPairWithoutNul(line, key, value))) {
                onPair(key, value);
            }
        }
    }
};
// The number of names; -1 with 0x0900, 0x0A00, 0x0100 (a header of 1024 bytes or more) or 0x0200.
int ReadStore(const char *szFile, StoreText &store);
// The same for a text already in store.text.
int ParseStore(StoreText &store);

// The section names of the working copy, in file order, into names. The number of names; -1 with 0x0200 or
// the code of the read.
int SectionNames(zuvo::core::UniqueMalloc<ZUVLSZLIST> &names);

// Where a walk over the stored tasks puts each one (see WalkTasks).
class TaskSink {
public:
    virtual ~TaskSink() = default;
    // A zero-filled record for the task of section name; NULL (logged, 0x0200) when none can be had, which
    // ends the walk.
    virtual ZUVO_SCHED_TASK *Record(const std::string &name) = 0;
    // For the record Record gave last: the index of szCmd from which on every byte is zero, which the fill
    // keeps up to date.
    virtual size_t &CmdZeroFrom() = 0;
    // The record could not be filled from its section (logged): the task is left out.
    virtual void Drop(ZUVO_SCHED_TASK *pTask) = 0;
    // The record holds the section's task, with its next trigger time.
    virtual void Take(ZUVO_SCHED_TASK *pTask) = 0;
};

// Fills a record of sink for each section of the working copy, in file order, as a listing sees the tasks: a
// section whose keys are incomplete or do not convert is logged and dropped. The file is read once whatever
// the number of tasks (ReadStore).
// 1 walked; 0 no working copy or no section (sink untouched); -1 with 0xD900, 0x0200 or the code of the read.
int WalkTasks(TaskSink &sink);
// The same over the working copy's text as ReadStore or ParseStore took it.
int WalkStore(const StoreText &store, TaskSink &sink);

// zuvoschedule_save that, when the store changed (1), leaves in content the text that both files now hold.
int SaveTask(long id, const ZUVO_SCHED_TASK *pTask, std::string &content);
// zuvoschedule_sync from content, the text of the working copy as the save that wrote it gives it: the
// crontab comes from the same records, without another reading of the store.
int SyncFrom(std::string content);

// What a crontab line is made of: the fields of a task that crond sees.
struct CronTask {
    int32_t id;
    int32_t state;
    int32_t type;
    char szWeek[ZUVO_SCHED_WEEK_SIZE];
    uint32_t startMonth;
    uint32_t startDay;
    uint32_t runHour;
    uint32_t runMin;
    uint32_t repeatHour;
    uint32_t lastWorkHour;

    static CronTask Of(const ZUVO_SCHED_TASK &t);
};

// Rewrites the scheduler's lines of "/etc/crontab" from the enabled tasks, in their order, as
// zuvoschedule_crontab_sync does from a list. 0; -1.
int RewriteCrontab(const std::vector<CronTask> &tasks);

// The section name of a task id.
inline std::string SectionName(long id)
{
    return std::to_string(id);
}

} // namespace zuvo::sched::store
