// Builds the replicated device of a space over its under device and names it. Returns 0; -1.
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"
#include "zuvostorage/ha.h"

// Sets up the DRBD device of a space in two steps: it is created over the under device, then its
// name is asked for and written to szNewDev, where the layer above finds it. The caller's buffer
// must hold at least kLayerDevSize bytes, since that size is passed on as its limit.
extern "C" int HA_Create(VSPACE_LOAD_ARGS *pArgs, char *szNewDev)
{
    using zuvo::platform::Log;
    Log(LOG_DEBUG, "%s:%d HA_Create.", __FILE_NAME__, __LINE__);
    if (pArgs == nullptr || pArgs->pSpace == nullptr || pArgs->szUnderDev == nullptr || szNewDev == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOHADlSpaceCreate(pArgs->pSpace, pArgs->szUnderDev) < 0) {
        Log(LOG_ERR, "%s:%d failed to create drbd %s", __FILE_NAME__, __LINE__, pArgs->pSpace->szPath);
        return -1;
    }
    if (ZUVOHADlDrbdNameGet(pArgs->pSpace, szNewDev, zuvo::storage::detail::kLayerDevSize) < 0) {
        Log(LOG_ERR, "%s:%d failed to get drbd dev name for %s", __FILE_NAME__, __LINE__, pArgs->pSpace->szPath);
        return -1;
    }
    return 0;
}
