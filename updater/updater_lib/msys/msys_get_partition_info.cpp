// Reads the kernel's table of the eight fixed-block partitions into FIS entries. Returns 8 or -1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/msys/msys.h"
#include "updater/updater_lib/msys/msys_internal.h"

// Fetches the whole table with one request and turns each row into an entry, taking names from
// gPatchInfo and working out the bases itself. The patch records must therefore be in place before
// the call if the entries are to carry their names. The caller's array is not written until the
// request has succeeded.
int UPDTMSysGetPartitionInfo(ZUVO_MTD_FIS_ENTRY *pEntries)
{
    using namespace zuvo;
    if (pEntries == nullptr) {
        platform::Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    core::UniqueFd fd(open(updater::detail::kFixedFlashDevice, O_RDWR | O_CLOEXEC));
    if (!fd) {
        platform::Log(LOG_ERR, "%s(%d): fail to open /dev/mtd0, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    // Each row is a pair: the partition's size, then the length of its data.
    uint32_t table[UPDT_MSYS_PARTITIONS][2] = {};
    if (platform::MtdIoctl(fd.get(), ZUVO_MTD_FIXED_READ_TABLE, table) != 0) {
        platform::Log(LOG_ERR, "%s(%d): fail to get partition information, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    int records = updater::detail::FixedRecordCount();
    uint32_t base = 0;
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; ++i) {
        ZUVO_MTD_FIS_ENTRY &entry = pEntries[i];
        // Clears the fields that the table does not supply, such as mem_base and entry_point.
        std::memset(&entry, 0, sizeof entry);
        // The run's table may have fewer records than the flash has partitions; those carry their device's
        // name.
        if (i < records) {
            std::snprintf(entry.name, sizeof entry.name, "%s", gPatchInfo[i].part);
        } else {
            std::snprintf(entry.name, sizeof entry.name, "mtd%d", i);
        }
        // The base is the sum of the sizes before it: sizes 0x40000 and 0x200000 put the third
        // partition at 0x240000.
        entry.flash_base = base;
        entry.size = table[i][0];
        entry.data_length = table[i][1];
        base += table[i][0];
    }
    return UPDT_MSYS_PARTITIONS;
}
