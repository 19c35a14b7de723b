// Links a record into a list of arrays: as the list itself when it is empty, else right after the first node.
// Returns 0, or -1 with 0x0D00 or 0x0200.
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDListPush(RAID_INFO_LIST **ppList, RAID_INFO *pInfo)
{
    if (ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    auto *node = static_cast<RAID_INFO_LIST *>(std::calloc(1, sizeof(RAID_INFO_LIST)));
    if (node == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    node->pInfo = pInfo;
    if (*ppList == nullptr) {
        *ppList = node;
    } else {
        node->next = (*ppList)->next;
        (*ppList)->next = node;
    }
    return 0;
}
