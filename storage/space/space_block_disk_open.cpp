// Opens the whole disk of a disk or partition path at the super block, refusing the boot device.
// Returns the descriptor, or -1 (logged).
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "storage/space/space_block_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/port.h"
#include "zuvostorage/space_block.h"

// Checks the port kind of the path, cuts it down to the whole disk, opens that and seeks to the
// block offset, so that the caller can read or write the block at once and must close the
// descriptor itself.
int zuvo::storage::detail::SpaceBlockDiskOpen(const char *szDisk, int flags)
{
    using zuvo::platform::Log;
    DISK_PORT_TYPE kind = ZUVOExternalDiskPortCheck(szDisk);
    if (kind == DISK_PORT_TYPE_ERROR || kind == DISK_PORT_TYPE_ZUVOBOOT) {
        Log(LOG_ERR, "%s:%d bad paramters: disk path: %s", __FILE_NAME__, __LINE__, szDisk);
        return -1;
    }
    char whole[64];
    if (ZUVODiskPartitionNumRemove(szDisk, whole, sizeof(whole)) != 0) {
        Log(LOG_ERR, "%s:%d bad paramters: disk path: %s", __FILE_NAME__, __LINE__, szDisk);
        return -1;
    }
    // The descriptor stays owned by fd until the release at the end, so a failed seek closes it.
    // O_CLOEXEC joins the caller's flags to keep it out of programs started by exec.
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(whole, flags | O_CLOEXEC));
    if (!fd) {
        Log(LOG_ERR, "%s:%d Failed to open path: %s, errno=%m", __FILE_NAME__, __LINE__, whole);
        return -1;
    }
    if (lseek(fd.get(), ZUVO_SPACE_BLOCK_OFFSET, SEEK_SET) != ZUVO_SPACE_BLOCK_OFFSET) {
        Log(LOG_ERR, "%s:%d lseek failed: %s,  msg:%m", __FILE_NAME__, __LINE__, whole);
        return -1;
    }
    return fd.release();
}
