// Fills a record that will not be written from its FIS entry. Returns 0 (-1 for a NULL argument).
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"

int UPDTFillPatchInfoFromFIS(UPDT_PATCH_INFO *pInfo, const ZUVO_MTD_FIS_ENTRY *pEntry)
{
    using zuvo::updater::detail::BlocksFor;
    if (pInfo == nullptr || pEntry == nullptr) {
        return -1;
    }
    pInfo->start = pEntry->flash_base;
    pInfo->datalen = pEntry->data_length;
    pInfo->size = pEntry->size;
    pInfo->balance = gEraseBlockSize == 0 ? 0
                                          : static_cast<int32_t>(pEntry->size / gEraseBlockSize) -
                                                static_cast<int32_t>(BlocksFor(pEntry->data_length, gEraseBlockSize));
    pInfo->delta = 0;
    pInfo->fneedupdate = 0;
    return 0;
}
