// Init of the SNAPSHOT_ORG layer: kinds 1 and 2 clear the target nodes once (ZUVOSnapshotOriginModuleInit);
// any other kind does nothing. Returns 0, -1.
#include "storage/vspace/vspace_internal.h"
#include "zuvostorage/snapshot.h"

extern "C" int SnapshotOrigin_Init(int kind)
{
    if (kind != 1 && kind != 2) {
        return 0;
    }
    if (ZUVOSnapshotOriginModuleInit() != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to init snapshot origin, " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
