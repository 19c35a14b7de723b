// Whether the appliance supports the SNAPSHOT_ORG layer: "supportsnapshot" of the defaults and
// "enable_snapshot_origin" of the current configuration both "yes" (letter case aside; absent is no).
#include "storage/vspace/vspace_internal.h"
#include "zuvocore/file.h"

extern "C" int SnapshotOrigin_IsSupported(void)
{
    return ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "supportsnapshot", "yes", 0) == 1 &&
                   ZUVLCFileCheckKeyValue("/etc/zuvoinfo.conf", "enable_snapshot_origin", "yes", 0) == 1
               ? 1
               : 0;
}
