// Grows the replicated device of a space to its grown under device. Returns 0; -1.
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"
#include "zuvostorage/ha.h"

extern "C" int HA_Resize(VSPACE_RESIZE_ARGS *pArgs)
{
    using zuvo::platform::Log;
    if (pArgs == nullptr || pArgs->pSpace == nullptr || pArgs->szUnderDev == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOHADlSpaceExpandResize(pArgs->pSpace, pArgs->szUnderDev) < 0) {
        Log(LOG_ERR, "%s:%d failed to update size on %s", __FILE_NAME__, __LINE__, pArgs->szUnderDev);
        return -1;
    }
    return 0;
}
