// Links a build record into a list right after its head (an empty list takes it as its head), so a list
// built this way keeps its first record first and the others in reverse order. A NULL record changes
// nothing.
#include "storage/space/space_internal.h"

extern "C" void ZUVOSpaceBuildFileObjectListInsert(SPACE_BUILD_OBJ **ppList, SPACE_BUILD_OBJ *pObj)
{
    if (ppList == nullptr || pObj == nullptr) {
        return;
    }
    if (*ppList == nullptr) {
        pObj->pNext = nullptr;
        *ppList = pObj;
        return;
    }
    pObj->pNext = (*ppList)->pNext;
    (*ppList)->pNext = pObj;
}
