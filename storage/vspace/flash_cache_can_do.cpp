// Caches serve volumes and iSCSI targets. A creation the user asked for is always allowed; otherwise create,
// load and action 4 need the space's configuration entry. Returns 1 allowed, 0 not.
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"

extern "C" int FlashCache_CanDo(VSPACE_CANDO_ARGS *pArgs)
{
    if (pArgs == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    if (pArgs->spaceType != ZUVO_SPACE_TYPE_VOLUME && pArgs->spaceType != ZUVO_SPACE_TYPE_ISCSI) {
        return 0;
    }
    if (pArgs->blRequest) {
        return 1;
    }
    if (pArgs->action == 0 || pArgs->action == 2 || pArgs->action == 4) {
        return pArgs->pConfEntry != nullptr ? 1 : 0;
    }
    return 1;
}
