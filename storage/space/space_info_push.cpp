// Adds a record to a list of spaces: an empty list takes it with whatever follows it; a list that has records
// gets it at its end, cut from its own chain. Returns 0, or -1 with 0x0D00 for a NULL argument.
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceInfoPush(SPACE_INFO **ppList, SPACE_INFO *pInfo)
{
    if (ppList == nullptr || pInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (*ppList == nullptr) {
        *ppList = pInfo;
        return 0;
    }
    SPACE_INFO *last = *ppList;
    while (last->pNext != nullptr) {
        last = last->pNext;
    }
    last->pNext = pInfo;
    pInfo->pNext = nullptr;
    return 0;
}
