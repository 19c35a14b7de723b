// Unlinks one record (by identity) from a space list: the head moves on when it is the first, and the record
// leaves with its next cleared, so that freeing it frees it alone. Returns the record; NULL when it is not in
// the list or for a NULL argument (logged).
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/space_check.h"

extern "C" SPACE_INFO *ZUVOSpaceSplitFromList(SPACE_INFO **ppList, SPACE_INFO *pInfo)
{
    if (ppList == nullptr || pInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    for (SPACE_INFO **pp = ppList; *pp != nullptr; pp = &(*pp)->pNext) {
        if (*pp == pInfo) {
            *pp = pInfo->pNext;
            pInfo->pNext = nullptr;
            return pInfo;
        }
    }
    return nullptr;
}
