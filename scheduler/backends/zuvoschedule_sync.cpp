// Brings the scheduler's lines of "/etc/crontab" in line with the store: every stored task, sorted by id, one
// line for each enabled one. The tasks are read as a listing reads them (the same tasks left out, the same log
// lines), but each into one reused record of which only the fields of its crontab line are kept: a store of
// tens of thousands of tasks would otherwise be made into as many full records, each to be zero-filled.
// Returns 0; -1 with the code of the failed listing or rewrite.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <syslog.h>
#include <utility>
#include <vector>

#include "core/file/file_internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"

using namespace zuvo::sched::store;

namespace {

// The parts of a record that are not its large texts. Filling a record writes every text or fails, and what is
// kept of a task (and its trigger time) never reads a text but the week, so a reused record needs only these
// cleared for each task to come out as a zero-filled one would.
struct Span {
    size_t from, to;
};
constexpr Span kScalars[] = {
    {0, offsetof(ZUVO_SCHED_TASK, szName)},
    {offsetof(ZUVO_SCHED_TASK, state), offsetof(ZUVO_SCHED_TASK, szEditDialog)},
    {offsetof(ZUVO_SCHED_TASK, simpleEditForm), offsetof(ZUVO_SCHED_TASK, szApp)},
    {offsetof(ZUVO_SCHED_TASK, szCmd) + sizeof(ZUVO_SCHED_TASK::szCmd), sizeof(ZUVO_SCHED_TASK)}, // padding
};
// Every byte of a record is either in a span above or in one of the large texts: a field added elsewhere
// fails here rather than keeping the last task's value.
static_assert(kScalars[0].to - kScalars[0].from + kScalars[1].to - kScalars[1].from + kScalars[2].to -
                      kScalars[2].from + kScalars[3].to - kScalars[3].from + sizeof(ZUVO_SCHED_TASK::szName) +
                      sizeof(ZUVO_SCHED_TASK::szNextTriggerTime) + sizeof(ZUVO_SCHED_TASK::szEditDialog) +
                      sizeof(ZUVO_SCHED_TASK::szEditForm) + sizeof(ZUVO_SCHED_TASK::szApp) +
                      sizeof(ZUVO_SCHED_TASK::szAppName) + sizeof(ZUVO_SCHED_TASK::szAppArgs) +
                      sizeof(ZUVO_SCHED_TASK::szAction) + sizeof(ZUVO_SCHED_TASK::szCmd) ==
                  sizeof(ZUVO_SCHED_TASK),
              "a field of the task record is in no cleared span");
static_assert(offsetof(ZUVO_SCHED_TASK, szNextTriggerTime) + sizeof(ZUVO_SCHED_TASK::szNextTriggerTime) ==
                      offsetof(ZUVO_SCHED_TASK, state) &&
                  offsetof(ZUVO_SCHED_TASK, szEditForm) + sizeof(ZUVO_SCHED_TASK::szEditForm) ==
                      offsetof(ZUVO_SCHED_TASK, simpleEditForm) &&
                  offsetof(ZUVO_SCHED_TASK, szAction) + sizeof(ZUVO_SCHED_TASK::szAction) ==
                      offsetof(ZUVO_SCHED_TASK, szCmd),
              "the large texts lie between the cleared spans");

class CronSink : public TaskSink {
public:
    // pRecord zero-filled.
    explicit CronSink(ZUVO_SCHED_TASK *pRecord) : record_(pRecord) {}

    ZUVO_SCHED_TASK *Record(const std::string &) override
    {
        if (noMemory) {
            return nullptr;
        }
        char *base = reinterpret_cast<char *>(record_);
        for (const Span &span : kScalars) {
            std::memset(base + span.from, 0, span.to - span.from);
        }
        return record_;
    }
    // Carried from task to task, as the record is.
    size_t &CmdZeroFrom() override { return cmdZeroFrom_; }
    void Drop(ZUVO_SCHED_TASK *) override {}
    void Take(ZUVO_SCHED_TASK *pTask) override
    {
        try {
            tasks.push_back(CronTask::Of(*pTask));
        } catch (const std::bad_alloc &) {
            // A crontab without this task's line would be written as if it were complete.
            zuvo::platform::Log(LOG_ERR, "%s:%d malloc crontab task failed. id:[%ld]", __FILE_NAME__, __LINE__,
                                static_cast<long>(pTask->id));
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            noMemory = true;
        }
    }

    std::vector<CronTask> tasks; // in file order
    bool noMemory = false;       // a task could not be kept: the walk ends, and the sync fails

private:
    ZUVO_SCHED_TASK *record_;
    size_t cmdZeroFrom_ = 0; // zero-filled at first
};

// The crontab from the tasks that walk(sink) puts into the sink. 0; -1.
template <typename Walk> int Sync(Walk &&walk)
{
    return zuvo::core::file::GuardAlloc(-1, [&] {
        zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK> record(
            static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK))));
        if (!record) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        }
        CronSink sink(record.get());
        if (!record || walk(sink) < 0 || sink.noMemory) {
            zuvo::platform::Log(LOG_ERR, "%s:%d get task list failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            return -1;
        }
        // Tasks of one id keep their file order. A store is mostly in id order already.
        const auto byId = [](const CronTask &a, const CronTask &b) { return a.id < b.id; };
        if (!std::is_sorted(sink.tasks.begin(), sink.tasks.end(), byId)) {
            std::stable_sort(sink.tasks.begin(), sink.tasks.end(), byId);
        }
        if (RewriteCrontab(sink.tasks) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d sync task list failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            return -1;
        }
        return 0;
    });
}

} // namespace

int zuvoschedule_sync(void)
{
    return Sync([](TaskSink &sink) { return WalkTasks(sink); });
}

int zuvo::sched::store::SyncFrom(std::string content)
{
    return Sync([&](TaskSink &sink) {
        StoreText store;
        store.text = std::move(content);
        int count = ParseStore(store);
        return count <= 0 ? count : WalkStore(store, sink);
    });
}
