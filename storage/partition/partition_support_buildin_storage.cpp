// The row of the layout table for a layout version (0 means 7), a RAID flag and the model's built-in-storage
// flag. Returns its index, or -1 when there is none.
#include "storage/partition/partition_internal.h"
#include "zuvocore/info.h"

extern "C" int ZUVOPartitionSupportBuildinStorage(int version, int blRaid)
{
    using zuvo::storage::detail::kPartitionLayouts;
    if (version == 0) {
        version = 7;
    }
    int buildin = ZUVLCConfSupportCheck("support_buildin_storage");
    for (int i = 0; i < static_cast<int>(std::size(kPartitionLayouts)); ++i) {
        const auto &row = kPartitionLayouts[i];
        if (row.version == version && row.raid == blRaid && row.buildin == buildin) {
            return i;
        }
    }
    return -1;
}
