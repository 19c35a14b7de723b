// The first entry of a meta list that matches every criterion set in the filter.
#include "storage/space/space_meta_internal.h"

extern "C" int ZUVOSpaceMetaSearch(const SPACE_META_FILTER *pFilter, SPACE_META *pList, SPACE_META **ppFound)
{
    using zuvo::storage::detail::SpaceMetaFieldMatch;
    if (pFilter == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    for (SPACE_META *p = pList; p != nullptr; p = p->pNext) {
        if (SpaceMetaFieldMatch(pFilter->szPath, p->szPath) && SpaceMetaFieldMatch(pFilter->szDesc, p->szDesc) &&
            SpaceMetaFieldMatch(pFilter->szReuseSpaceId, p->szReuseSpaceId)) {
            if (ppFound != nullptr) {
                *ppFound = p;
            }
            return 1;
        }
    }
    return 0;
}
