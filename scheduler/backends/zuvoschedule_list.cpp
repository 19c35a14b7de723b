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

// The first row of parm_table of each key, found by the key's length and three of its characters in a table
// of open addressing: a lookup for every stored pair of every task, where a string hash costs more than all
// the rest of the pair's reading.
class KeyRows {
public:
    KeyRows()
    {
        for (int i = 0; parm_table[i].szKey != nullptr; ++i) {
            const std::string_view key(parm_table[i].szKey);
            size_t at = Start(key);
            while (slots_[at].row >= 0 && slots_[at].key != key) {
                at = (at + 1) % kSlots;
            }
            if (slots_[at].row < 0) {
                slots_[at] = {key, i};
            }
        }
    }

    // The first row of key; -1 when no row has it.
    int Find(std::string_view key) const
    {
        if (key.empty()) {
            return -1;
        }
        for (size_t at = Start(key);; at = (at + 1) % kSlots) {
            const Slot &slot = slots_[at];
            if (slot.row < 0 || slot.key == key) {
                return slot.row;
            }
        }
    }

private:
    // More than twice as many as parm_table has rows, so that a probe mostly ends at its first slot and
    // always at an empty one.
    static constexpr size_t kSlots = 128;
    struct Slot {
        std::string_view key;
        int row = -1;
    };
    static size_t Start(std::string_view key)
    {
        const auto c = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(key[i])); };
        return (key.size() * 31 + c(0) * 7 + c(key.size() / 2) * 3 + c(key.size() - 1)) % kSlots;
    }
    Slot slots_[kSlots];
};

// The stored value of each key of parm_table among the pairs of one section, as the string hash of its pairs
// would give it: the last pair of a key counts. The pairs of a store end at the first NUL byte of their line,
// as the C strings that the hash takes do. No hash is filled for a task and no value copied: each is read where
// it lies in the store's text.
class PairValues {
public:
    PairValues()
    {
        for (int i = 0; parm_table[i].szKey != nullptr; ++i) {
            first_.push_back(rows_.Find(parm_table[i].szKey));
        }
        values_.resize(first_.size());
    }

    // Takes the pairs of a section of store (NULL: none).
    void Take(const StoreText &store, const StoreText::Body *body)
    {
        std::fill(values_.begin(), values_.end(), std::string_view());
        if (body != nullptr) {
            store.ForEachPair(*body, [&](std::string_view key, std::string_view value) {
                const int row = rows_.Find(key);
                if (row >= 0) {
                    // Never NULL, also for an empty value: a key that is stored.
                    values_[static_cast<size_t>(row)] = value.data() != nullptr ? value : std::string_view("");
                }
            });
        }
    }

    // The value of the key of row i; data() NULL when the section holds none. A key held by two rows is one key.
    static std::string_view Of(const void *self, int i)
    {
        const auto &values = *static_cast<const PairValues *>(self);
        return values.values_[static_cast<size_t>(values.first_[static_cast<size_t>(i)])];
    }

private:
    KeyRows rows_;
    std::vector<int> first_;               // by row: the first row of its key
    std::vector<std::string_view> values_; // by first row
};

// Fills the record of a section from its pairs. false (logged) when they do not make a task.
bool Fill(const StoreText &store, const std::string &name, PairValues &values, zuvo::sched::DateCache &dates,
          ZUVO_SCHED_TASK *pTask, size_t &cmdZeroFrom)
{
    auto found = store.sections.find(name);
    values.Take(store, found != store.sections.end() ? &found->second : nullptr);
    if (zuvo::sched::TaskFromValues(pTask, PairValues::Of, &values, false, cmdZeroFrom) < 0) {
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
            ZUVO_SCHED_TASK *task = sink.Record(name);
            if (task == nullptr) {
                return -1;
            }
            if (Fill(store, name, values, dates, task, sink.CmdZeroFrom())) {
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
