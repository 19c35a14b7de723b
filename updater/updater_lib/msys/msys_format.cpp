// Formats the fixed-block flash and partitions it with eight block counts. Returns 0 or -1.
#include <cerrno>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/msys/msys.h"
#include "updater/updater_lib/msys/msys_internal.h"

// Sends two kernel requests through one descriptor, and their order matters: the format covers all
// UPDT_MSYS_UNITS units, then the partition request lays the eight counts over them. A failure of
// the second comes after the format has already been done. The counts are in flash units, so
// callers convert byte sizes first.
int UPDTMSysFormat(const uint32_t *pBlocks, int nCount)
{
    using namespace zuvo;
    if (pBlocks == nullptr || nCount != UPDT_MSYS_PARTITIONS) {
        platform::Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    core::UniqueFd fd(open(updater::detail::kFixedFlashDevice, O_RDWR | O_CLOEXEC));
    if (!fd) {
        platform::Log(LOG_ERR, "%s(%d): failed to open /dev/mtd0, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    if (platform::MtdIoctlValue(fd.get(), ZUVO_MTD_FIXED_FORMAT, UPDT_MSYS_UNITS) != 0) {
        platform::Log(LOG_ERR, "%s(%d): failed to format, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    // The request is given a local array, which leaves the caller's const counts out of the
    // kernel's reach.
    uint32_t blocks[UPDT_MSYS_PARTITIONS];
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; ++i) {
        blocks[i] = pBlocks[i];
    }
    if (platform::MtdIoctl(fd.get(), ZUVO_MTD_FIXED_PARTITION, blocks) != 0) {
        platform::Log(LOG_ERR, "%s(%d): failed to partition, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    return 0;
}
