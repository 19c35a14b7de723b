// Brings the scheduler's lines of "/etc/crontab" in line with the store: every stored task, sorted by id, one
// line for each enabled one. The tasks are read as a listing reads them (the same tasks left out, the same log
// lines), but each into one reused record of which only the fields of its crontab line are kept: a store of
// tens of thousands of tasks would otherwise be made into as many full records, each to be zero-filled.
// Returns 0; -1 with the code of the failed listing or rewrite.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <vector>

#include "core/file/file_internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"

using namespace zuvo::sched::store;

namespace {

class CronSink : public TaskSink {
public:
    explicit CronSink(ZUVO_SCHED_TASK *pRecord) : record_(pRecord) {}

    ZUVO_SCHED_TASK *Record(const std::string &) override
    {
        std::memset(record_, 0, sizeof *record_);
        return record_;
    }
    void Drop(ZUVO_SCHED_TASK *) override {}
    void Take(ZUVO_SCHED_TASK *pTask) override { tasks.push_back(CronTask::Of(*pTask)); }

    std::vector<CronTask> tasks; // in file order

private:
    ZUVO_SCHED_TASK *record_;
};

} // namespace

int zuvoschedule_sync(void)
{
    return zuvo::core::file::GuardAlloc(-1, [&] {
        zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK> record(
            static_cast<ZUVO_SCHED_TASK *>(std::malloc(sizeof(ZUVO_SCHED_TASK))));
        if (!record) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        }
        CronSink sink(record.get());
        if (!record || WalkTasks(sink) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d get task list failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            return -1;
        }
        // Tasks of one id keep their file order.
        std::stable_sort(sink.tasks.begin(), sink.tasks.end(),
                         [](const CronTask &a, const CronTask &b) { return a.id < b.id; });
        if (RewriteCrontab(sink.tasks) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d sync task list failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            return -1;
        }
        return 0;
    });
}
