// Frees a list of build records with their string lists.
#include <cstdlib>

#include "storage/space/space_internal.h"

extern "C" void ZUVOSpaceBuildFileObjectListFree(SPACE_BUILD_OBJ *pList)
{
    while (pList != nullptr) {
        SPACE_BUILD_OBJ *next = pList->pNext;
        ZUVLCSzListFree(pList->pBuildingDevs);
        ZUVLCSzListFree(pList->pDisks);
        std::free(pList);
        pList = next;
    }
}
