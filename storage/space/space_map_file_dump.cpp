// PLACEHOLDER: the rebuild of the space map from the disks is not written yet. It fails, so that every
// sequence that changes arrays stops, reported, at the map rewrite instead of leaving a stale map behind as
// if it were current.
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceMapFileDump(void)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d space map rebuild is not available", __FILE_NAME__, __LINE__);
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_PERMITTED);
    return -1;
}
