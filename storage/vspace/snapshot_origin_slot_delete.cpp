// Delete of the SNAPSHOT_ORG layer: the target is removed; the volume's data is untouched. Returns 0, -1.
#include "storage/vspace/vspace_internal.h"

extern "C" int SnapshotOrigin_Delete(VSPACE_DELETE_ARGS *pArgs)
{
    if (pArgs == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    VSPACE_UNLOAD_ARGS unload{pArgs->szDev, pArgs->pSpace};
    return SnapshotOrigin_Unload(&unload);
}
