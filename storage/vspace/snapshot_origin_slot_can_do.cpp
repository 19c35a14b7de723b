// CanDo of the SNAPSHOT_ORG layer: only volumes carry a snapshot origin. 1 allowed, 0 not.
#include "storage/vspace/vspace_internal.h"

extern "C" int SnapshotOrigin_CanDo(VSPACE_CANDO_ARGS *pArgs)
{
    if (pArgs == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    return pArgs->spaceType == ZUVO_SPACE_TYPE_VOLUME ? 1 : 0;
}
