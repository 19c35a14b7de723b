// HA replicates volumes and iSCSI targets, whatever the action. Returns 1 allowed, 0 not.
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"

extern "C" int HA_CanDo(VSPACE_CANDO_ARGS *pArgs)
{
    if (pArgs == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    return pArgs->spaceType == ZUVO_SPACE_TYPE_VOLUME || pArgs->spaceType == ZUVO_SPACE_TYPE_ISCSI ? 1 : 0;
}
