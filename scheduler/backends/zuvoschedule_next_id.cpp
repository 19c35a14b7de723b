// The id a new ordinary task gets: 1 when the lowest taken id is 2 or more (or nothing is stored), else the
// id after the first gap in the sorted taken ids, else the highest taken id + 1: {1, 2, 5} gives 3, {1, 2, 3}
// gives 4, {3, 4} gives 1. An id is taken by every section whose name, or whose "id" value, reads as an id,
// also when the section does not make a task: the next save of a new task would otherwise overwrite it. The
// id given is always 1 or more.
// Returns 0 with the id in *pID; -1 with 0x0D00, 0x0200, 0xD900 or the code of the failed read.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <syslog.h>
#include <vector>

#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvosched/sched_store.h"

using namespace zuvo::sched::store;

namespace {

// The id that text reads as in full, or 0 when it reads as none. An id below 1 (a spoilt file) takes no
// part: it would hand out 0 or a negative id, and -1 marks a task that was never saved.
long IdOfText(const std::string &text)
{
    if (text.empty()) {
        return 0;
    }
    errno = 0;
    char *end = nullptr;
    long id = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || id < 1) {
        return 0;
    }
    return id;
}

} // namespace

int zuvoschedule_next_id(long *pID)
{
    ZUVLC_CHECK_ARG_TEXT(pID != nullptr, "((void *)0) != pID", -1);
    struct stat st;
    int present = OpenWorkingCopy(&st);
    if (present < 0) {
        return -1;
    }
    std::vector<long> ids;
    if (present > 0) {
        zuvo::core::UniqueMalloc<ZUVLSZLIST> names;
        int count = SectionNames(names);
        if (count < 0) {
            return -1;
        }
        Sections sections;
        if (count > 0 && ReadSections(kWorkingCopy, sections) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Read sections from [%s] failed. " ZUVLC_ERR_FMT, __FILE_NAME__,
                                __LINE__, kWorkingCopy, ZUVLC_ERR_ARGS);
            return -1;
        }
        try {
            for (int i = 0; i < count; ++i) {
                std::string name = ZUVLCSzListGet(names.get(), i);
                if (long id = IdOfText(name); id > 0) {
                    ids.push_back(id);
                }
                auto found = sections.find(name);
                if (found == sections.end()) {
                    continue;
                }
                for (const auto &[key, value] : found->second) {
                    if (key == "id") {
                        if (long id = IdOfText(value); id > 0) {
                            ids.push_back(id);
                        }
                    }
                }
            }
        } catch (const std::bad_alloc &) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            zuvo::platform::Log(LOG_ERR, "%s:%d Alloc id slot failed. num:[%d] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                count, ZUVLC_ERR_ARGS);
            return -1;
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty() || ids.front() >= 2) {
        *pID = 1;
        return 0;
    }
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        if (ids[i + 1] - ids[i] > 1) {
            *pID = ids[i] + 1;
            return 0;
        }
    }
    *pID = ids.back() + 1;
    return 0;
}
