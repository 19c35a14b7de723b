// Reads the ordinary task of id from the working copy into pTask. Whatever the outcome, the task's state is
// "NotExisted" and its backend the ordinary one until the task is found, so a task that is not there says so.
// Returns 1 found (with its next trigger time); 0 absent; -1 with 0x0D00 (NULL task), 0xD900 (a working copy
// that others could have written), 0x2000 (a required key missing), 0x4000 (a value that does not convert, or
// a command that is no Base64), or the code of the failed read or trigger calculation.
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/section/section_internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_convert.h"
#include "zuvosched/sched_date.h"

using namespace zuvo::sched::store;

int zuvoschedule_get_by_id(long id, ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    zuvo::core::UniqueMalloc<ZUVLSZHASH> hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        return -1;
    }
    pTask->state = ZUVO_SCHED_STATE_NOT_EXISTED;
    pTask->backend = ZUVO_SCHED_BACKEND_SCHEDULE;
    struct stat st;
    int present = OpenWorkingCopy(&st);
    if (present <= 0) {
        return present;
    }
    std::string section = SectionName(id);
    ZUVLSZHASH *pHash = hash.release();
    // The section as ZUVLCFileGetSection reads it, from the text read at once: the lines before it are only
    // searched for the next header, where a reading line by line would cost more than the rest of an edit.
    int n = zuvo::core::file::GuardAlloc(-1, [&] {
        std::string text;
        if (ReadWholeFile(kWorkingCopy, text) != 1) {
            return -1;
        }
        zuvo::core::file::PairSetter setter(&pHash);
        int read = zuvo::core::section::ForEachPairOfSectionInText(
            text, section.c_str(), [&](std::string_view key, std::string_view value) {
                return setter.Set(key, value) < 0 ? zuvo::core::file::Step::kFail : zuvo::core::file::Step::kNext;
            });
        return read < 0 ? -1 : pHash->nItems;
    });
    hash.reset(pHash);
    if (n < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get section [%s] from [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            section.c_str(), kWorkingCopy, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    if (ZUVOSchedTaskFromHash(pTask, hash.get()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Init task from hash failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ZUVOSchedTaskNextTriggerCalc(pTask) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to obtain next trigger time. id:[%ld]. " ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, id, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 1;
}
