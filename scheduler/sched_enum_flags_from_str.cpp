// The row of count '0'/'1' flags of the comma-separated names in szList: character i is '1' when a piece equals
// names[i] ignoring case. The row lives in a process-wide buffer, valid until the next call.
// NULL for NULL arguments, a count of 0 or less, more names than the buffer holds (0x0100), or a failed split.
#include <cstring>
#include <strings.h>

#include "core/internal.h"
#include "zuvocore/str.h"
#include "zuvocore/szlist.h"
#include "zuvosched/sched_enum.h"

namespace {

char gFlags[ZUVO_SCHED_ENUM_MAX_FLAGS + 1];

} // namespace

const char *ZUVOSchedEnumFlagsFromStr(const char *szList, const char *const *names, int count)
{
    if (szList == nullptr || names == nullptr || count <= 0) {
        return nullptr;
    }
    // The row and its NUL must fit the buffer; a larger count would write past it.
    if (count > ZUVO_SCHED_ENUM_MAX_FLAGS) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    std::memset(gFlags, 0, sizeof gFlags);
    ZUVLSZLIST *pieces = ZUVLCSzListAlloc(1024);
    if (pieces == nullptr) {
        return nullptr;
    }
    if (ZUVLCStrSep(szList, ",", &pieces) <= 0) {
        ZUVLCSzListFree(pieces);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        gFlags[i] = '0';
        for (int j = 0; names[i] != nullptr && j < pieces->nItem; ++j) {
            if (strcasecmp(ZUVLCSzListGet(pieces, j), names[i]) == 0) {
                gFlags[i] = '1';
                break;
            }
        }
    }
    ZUVLCSzListFree(pieces);
    return gFlags;
}
