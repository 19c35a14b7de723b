// The number of fans of the unit model; -1 for a model this system does not know.
#include "storage/ebox/ebox_internal.h"
#include "storage/ebox/ebox_internal_models.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBox3xxxModelNumberGet(EBOX_HANDLE *pHandle)
{
    if (pHandle == nullptr || zuvo::storage::detail::EBoxErrorProcessing(pHandle) || pHandle->ops.UniqueGet == nullptr) {
        return -1;
    }
    return zuvo::storage::detail::EBoxModelCountFind(zuvo::storage::detail::kEBoxFans, pHandle->ops.UniqueGet(pHandle));
}
