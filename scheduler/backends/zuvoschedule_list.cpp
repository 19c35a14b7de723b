// Appends the ordinary tasks of the working copy that pass filter (NULL: all) behind the last task of the list
// at *pTaskList, in reverse file order, each with its next trigger time (see WalkTasks).
// Returns the number of tasks appended (0 with the list untouched); -1 with 0x0D00, 0xD900 (a working copy that
// others could have written), 0x0200, or the code of the failed read (nothing is appended).
#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <syslog.h>
#include <unordered_map>
#include <vector>

#include "core/file/file_internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "scheduler/sched_internal.h"
#include "scheduler/sched_task_fill.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_date.h"
#include "zuvosched/sched_store.h"

using namespace zuvo::sched::store;

namespace {

// The stored value of each key of parm_table among the pairs of one section, as the string hash of its pairs
// would give it: the last pair of a key counts, and key and value end at a NUL byte, as the C strings that the
// hash takes do. No hash is filled for a task: the values are copied once, each behind its row.
class PairValues {
public:
    PairValues()
    {
        for (int i = 0; parm_table[i].szKey != nullptr; ++i) {
            rows_.emplace(parm_table[i].szKey, i);
        }
        for (int i = 0; parm_table[i].szKey != nullptr; ++i) {
            first_.push_back(rows_.find(parm_table[i].szKey)->second);
        }
        values_.resize(first_.size());
        stored_.resize(first_.size());
    }

    // Takes the pairs of a section (NULL: none). May throw std::bad_alloc.
    void Take(const StoreText::Pairs *pairs)
    {
        std::fill(stored_.begin(), stored_.end(), false);
        if (pairs == nullptr) {
            return;
        }
        for (const auto &[key, value] : *pairs) {
            auto row = rows_.find(key.substr(0, key.find('\0')));
            if (row != rows_.end()) {
                values_[row->second].assign(value.substr(0, value.find('\0')));
                stored_[row->second] = true;
            }
        }
    }

    // The value of the key of row i, NULL when the section holds none. A key held by two rows is one key.
    static const char *Of(const void *self, int i)
    {
        const auto &values = *static_cast<const PairValues *>(self);
        const int row = values.first_[static_cast<size_t>(i)];
        return values.stored_[row] ? values.values_[row].c_str() : nullptr;
    }

private:
    std::unordered_map<std::string_view, int> rows_; // the first row of each key
    std::vector<int> first_;                         // by row: the first row of its key
    std::vector<std::string> values_;
    std::vector<bool> stored_;
};

// Fills the record of a section from its pairs. false (logged) when they do not make a task.
bool Fill(const std::string &name, const StoreText::Pairs *pairs, PairValues &values, zuvo::sched::DateCache &dates,
          ZUVO_SCHED_TASK *pTask, size_t &cmdZeroFrom)
{
    try {
        values.Take(pairs);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        zuvo::platform::Log(LOG_ERR, "%s:%d Get section [%s] from [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            name.c_str(), kWorkingCopy, ZUVLC_ERR_ARGS);
        return false;
    }
    if (zuvo::sched::TaskFromValues(pTask, PairValues::Of, &values, cmdZeroFrom) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Init task from hash failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return false;
    }
    if (zuvo::sched::NextTriggerCalc(pTask, &dates) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to obtain next trigger time. id:[%ld]. " ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, static_cast<long>(pTask->id), ZUVLC_ERR_ARGS);
        return false;
    }
    return true;
}

// The listing's sink: a heap record for each task, the kept ones chained in reverse file order.
class ListSink : public TaskSink {
public:
    explicit ListSink(ZUVO_SCHED_TASK_FILTER filter) : filter_(filter) {}
    ~ListSink() override { ZUVOSchedTaskListFree(&head_); }

    ZUVO_SCHED_TASK *Record(const std::string &name) override
    {
        auto *task = static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK)));
        if (task == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d malloc ZUVO_SCHED_TASK failed. key:[%s]", __FILE_NAME__, __LINE__,
                                name.c_str());
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        }
        cmdZeroFrom_ = 0;
        return task;
    }
    size_t &CmdZeroFrom() override { return cmdZeroFrom_; }
    void Drop(ZUVO_SCHED_TASK *pTask) override { std::free(pTask); }
    void Take(ZUVO_SCHED_TASK *pTask) override
    {
        if (filter_ != nullptr && filter_(pTask) == 0) {
            std::free(pTask);
            return;
        }
        pTask->backend = ZUVO_SCHED_BACKEND_SCHEDULE;
        pTask->pNext = head_;
        head_ = pTask;
        ++added_;
    }

    // Hands the chain over behind the last task of *pTaskList. The number of tasks handed over.
    int AppendTo(ZUVO_SCHED_TASK **pTaskList)
    {
        if (head_ != nullptr) {
            ZUVO_SCHED_TASK **tail = pTaskList;
            while (*tail != nullptr) {
                tail = &(*tail)->pNext;
            }
            *tail = head_;
            head_ = nullptr;
        }
        return added_;
    }

private:
    ZUVO_SCHED_TASK_FILTER filter_;
    ZUVO_SCHED_TASK *head_ = nullptr;
    int added_ = 0;
    size_t cmdZeroFrom_ = 0; // the last record is zero-filled
};

} // namespace

namespace zuvo::sched::store {

int WalkTasks(TaskSink &sink)
{
    struct stat st;
    int present = OpenWorkingCopy(&st);
    if (present <= 0) {
        return present;
    }
    StoreText store;
    int count = ReadStore(kWorkingCopy, store);
    return count <= 0 ? count : WalkStore(store, sink);
}

int WalkStore(const StoreText &store, TaskSink &sink)
{
    if (store.names.empty()) {
        return 0;
    }
    return zuvo::core::file::GuardAlloc(-1, [&] {
        PairValues values;
        zuvo::sched::DateCache dates;
        for (const std::string &name : store.names) {
            auto found = store.sections.find(name);
            ZUVO_SCHED_TASK *task = sink.Record(name);
            if (task == nullptr) {
                return -1;
            }
            if (Fill(name, found != store.sections.end() ? &found->second : nullptr, values, dates, task,
                     sink.CmdZeroFrom())) {
                sink.Take(task);
            } else {
                sink.Drop(task);
            }
        }
        return 1;
    });
}

} // namespace zuvo::sched::store

int zuvoschedule_list(ZUVO_SCHED_TASK **pTaskList, ZUVO_SCHED_TASK_FILTER filter)
{
    ZUVLC_CHECK_ARG_TEXT(pTaskList != nullptr, "((void *)0) != pTaskList", -1);
    ListSink sink(filter);
    int walked = WalkTasks(sink);
    return walked <= 0 ? walked : sink.AppendTo(pTaskList);
}
