// Recognises the layout of a disk by its partitions 1 and 2. Returns 1 with the version stored, else 0.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/partition/partition_internal.h"
#include "zuvocore/info.h"

// Reads partitions 1 and 2 through ZUVOPartitionInfoGet and compares both with the rows of
// kPartitionLayouts. A row counts only when its RAID and built-in storage settings match too, and
// the first match decides the version. A NULL disk or an unreadable partition ends in 0 before the
// table is searched.
extern "C" int ZUVOPartitionCheckLayout(const char *szDisk, int blRaid, int *pVersion)
{
    using zuvo::storage::detail::kPartitionLayouts;
    if (szDisk == nullptr) {
        return 0;
    }
    PARTITION_ENTRY found[2] = {};
    for (int i = 0; i < 2; ++i) {
        found[i].size = ZUVOPartitionInfoGet(i + 1, szDisk, &found[i].start, &found[i].type);
        // All ones marks failure, so a size of 0 still goes on to the comparison.
        if (found[i].size == ~0ULL) {
            zuvo::platform::Log(LOG_DEBUG, "%s:%d %s: dont contain partition [%d]", __FILE_NAME__, __LINE__, szDisk,
                                i + 1);
            return 0;
        }
    }
    int buildin = ZUVLCConfSupportCheck("support_buildin_storage");
    for (const auto &row : kPartitionLayouts) {
        if (row.raid == blRaid && row.buildin == buildin &&
            zuvo::storage::detail::PartitionEntryEqual(row.p1, found[0]) &&
            zuvo::storage::detail::PartitionEntryEqual(row.p2, found[1])) {
            if (pVersion != nullptr) {
                *pVersion = row.version;
            }
            return 1;
        }
    }
    return 0;
}
