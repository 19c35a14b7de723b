// The whole disks of a space in a new list, for writing or clearing its blocks. NULL (logged) when the list
// cannot be made or the space has no disk.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_block_internal.h"
#include "zuvocore/err.h"

ZUVLSZLIST *zuvo::storage::detail::SpaceBlockSpaceDisks(SPACE_INFO *pSpace)
{
    using zuvo::platform::Log;
    ZUVLSZLIST *disks = ZUVLCSzListAlloc(128);
    if (disks == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc space disks, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return nullptr;
    }
    if (ZUVOSpaceDiskEnum(pSpace, &disks) <= 0) {
        Log(LOG_ERR, "%s:%d Failed to enum disks of space '%s'", __FILE_NAME__, __LINE__, pSpace->szPath);
        ZUVLCSzListFree(disks);
        return nullptr;
    }
    return disks;
}
