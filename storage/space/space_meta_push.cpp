// Appends a meta entry to a list; an empty list takes the entry with whatever follows it.
#include "storage/space/space_meta_internal.h"

extern "C" int ZUVOSpaceMetaPush(SPACE_META **ppList, SPACE_META *pMeta)
{
    if (ppList == nullptr || pMeta == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (*ppList == nullptr) {
        *ppList = pMeta;
        return 0;
    }
    SPACE_META *pLast = *ppList;
    while (pLast->pNext != nullptr) {
        pLast = pLast->pNext;
    }
    pLast->pNext = pMeta;
    pMeta->pNext = nullptr;
    return 0;
}
