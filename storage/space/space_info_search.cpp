// The first record of a list that matches a filter. Returns 1 with it stored, 0 with NULL stored (when
// ppFound is given), -1 (logged) for a NULL filter.
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceInfoSearch(SPACE_INFO *pList, const SPACE_FILTER *pFilter, SPACE_INFO **ppFound)
{
    if (pFilter == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (SPACE_INFO *p = pList; p != nullptr; p = p->pNext) {
        if (ZUVOSpaceFilterMatch(pFilter, p)) {
            if (ppFound != nullptr) {
                *ppFound = p;
            }
            return 1;
        }
    }
    if (ppFound != nullptr) {
        *ppFound = nullptr;
    }
    return 0;
}
