// The names whose flag among the first count characters of szFlags is not '0', joined by ",", in a process-wide
// buffer of 4096 bytes that stays valid until the next call (names that do not fit are cut).
// NULL for NULL arguments or when szFlags is shorter than count.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zuvosched/sched_enum.h"

namespace {

char gNames[4096];

} // namespace

const char *ZUVOSchedEnumFlagsToStr(const char *szFlags, const char *const *names, int count)
{
    if (szFlags == nullptr || names == nullptr) {
        return nullptr;
    }
    if (count > 0 && strnlen(szFlags, static_cast<size_t>(count)) < static_cast<size_t>(count)) {
        return nullptr;
    }
    std::memset(gNames, 0, sizeof gNames);
    size_t pos = 0;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        if (szFlags[i] == '0' || names[i] == nullptr) {
            continue;
        }
        int n = std::snprintf(gNames + pos, sizeof gNames - pos, "%s%s", first ? "" : ",", names[i]);
        first = false;
        // After a cut the position stays on the final NUL, so the room left never goes below one byte.
        pos = n < 0 ? pos : std::min(pos + static_cast<size_t>(n), sizeof gNames - 1);
    }
    return gNames;
}
