// A zero-filled build record with its two empty string lists; NULL (logged) when memory runs out.
#include <cstdlib>

#include "storage/space/space_internal.h"

// Allocates the record, then its two lists, and undoes everything when a step fails, so the caller
// gets a complete record or NULL; ZUVOSpaceBuildFileObjectListFree releases it.
extern "C" SPACE_BUILD_OBJ *ZUVOSpaceBuildFileObjectAlloc(void)
{
    using zuvo::platform::Log;
    auto *pObj = static_cast<SPACE_BUILD_OBJ *>(std::calloc(1, sizeof(SPACE_BUILD_OBJ)));
    if (pObj == nullptr) {
        Log(LOG_DEBUG, "%s:%d Failed to alloc space building object, errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    pObj->pBuildingDevs = ZUVLCSzListAlloc(64);
    // The second list is tried only once the first exists, so a null pDisks covers the failure of
    // either.
    pObj->pDisks = pObj->pBuildingDevs ? ZUVLCSzListAlloc(64) : nullptr;
    if (pObj->pDisks == nullptr) {
        Log(LOG_DEBUG, "%s:%d Failed to alloc space building device, errno=0x%X", __FILE_NAME__, __LINE__,
            ZUVLCErrGet());
        ZUVLCSzListFree(pObj->pBuildingDevs);
        std::free(pObj);
        return nullptr;
    }
    return pObj;
}
