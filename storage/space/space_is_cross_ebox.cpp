// 1 when the disks of the list span units (the main unit with an expansion unit, or several expansion
// units), else 0, also for NULL and when the container cannot be worked out.
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceIsCrossEBox(const ZUVLSZLIST *pDisks)
{
    if (pDisks == nullptr) {
        return 0;
    }
    SPACE_DISK_CONTAINER c{};
    if (ZUVOSpaceDiskListContainerType(pDisks, &c) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get disk container type", __FILE_NAME__, __LINE__);
        return 0;
    }
    return c.containerType == ZUVO_SPACE_CONTAINER_CROSS ? 1 : 0;
}
