// Unloading leaves the replicated device up: the cluster keeps replicating while the layers above change.
// Returns 0.
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"

extern "C" int HA_UnLoad(VSPACE_UNLOAD_ARGS *)
{
    zuvo::platform::Log(LOG_DEBUG, "%s:%d HA_UnLoad.", __FILE_NAME__, __LINE__);
    return 0;
}
