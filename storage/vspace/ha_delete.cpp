// Removes the replicated device of a space. Returns 0; -1.
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"
#include "zuvostorage/ha.h"

// Checks the arguments and leaves the removal to the HA library, which needs only the space and no
// device name. Any result other than 0 counts as a failure, positive ones included.
extern "C" int HA_Delete(VSPACE_DELETE_ARGS *pArgs)
{
    using zuvo::platform::Log;
    Log(LOG_DEBUG, "%s:%d HA_Delete.", __FILE_NAME__, __LINE__);
    if (pArgs == nullptr || pArgs->pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOHADlSpaceDelete(pArgs->pSpace) != 0) {
        Log(LOG_ERR, "%s:%d failed to remove drbd %s", __FILE_NAME__, __LINE__, pArgs->pSpace->szPath);
        return -1;
    }
    return 0;
}
