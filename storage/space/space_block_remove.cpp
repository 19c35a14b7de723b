// Clears the super block on every disk of a space. Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_block_internal.h"
#include "zuvostorage/space_block.h"

// Gathers the whole disks of the space in a temporary list, has ZUVOSpaceDiskBlockRemove clear
// them and frees the list whatever the outcome.
extern "C" int ZUVOSpaceBlockRemove(SPACE_INFO *pSpace)
{
    using zuvo::platform::Log;
    if (pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLSZLIST *disks = zuvo::storage::detail::SpaceBlockSpaceDisks(pSpace);
    // Nothing is logged here because SpaceBlockSpaceDisks has already logged the cause.
    if (disks == nullptr) {
        return -1;
    }
    int rc = ZUVOSpaceDiskBlockRemove(disks);
    ZUVLCSzListFree(disks);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove zuvo-block of space '%s'", __FILE_NAME__, __LINE__, pSpace->szPath);
        return -1;
    }
    return 0;
}
