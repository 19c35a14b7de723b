// A copy of a volume group of the map for one listing, with each LV's size read again from its
// "/dev/mapper" device (a size that cannot be read stays as the map gave it). A copy of a copy made in the
// same listing takes its sizes as they are (blReadSizes false). NULL when memory runs out.
#include "storage/space/space_internal.h"

namespace zuvo::storage::detail {

LVM_VG_INFO *SpaceVGInfoCopy(const LVM_VG_INFO *pVG, bool blReadSizes)
{
    if (pVG == nullptr) {
        return nullptr;
    }
    LVM_VG_INFO *pCopy = ZUVOLVMVGInfoAlloc();
    if (pCopy == nullptr) {
        return nullptr;
    }
    pCopy->blNormal = pVG->blNormal;
    SpaceFieldCopy(pCopy->szVGName, pVG->szVGName);
    SpaceFieldCopy(pCopy->szVGPath, pVG->szVGPath);
    SpaceFieldCopy(pCopy->szUUID, pVG->szUUID);
    pCopy->designedPVCount = pVG->designedPVCount;
    pCopy->totalSize = pVG->totalSize;
    pCopy->freeSize = pVG->freeSize;
    pCopy->peSize = pVG->peSize;
    if (pVG->pLVList != nullptr) {
        pCopy->pLVList = ZUVOLVMLVInfoDup(pVG->pLVList);
        if (pCopy->pLVList == nullptr) {
            ZUVOLVMVGInfoRelease(pCopy);
            return nullptr;
        }
    }
    for (LVM_LV_INFO *lv = pCopy->pLVList; blReadSizes && lv != nullptr; lv = lv->pNext) {
        unsigned long long size = 0;
        if (ZUVOSpaceDeviceSizeGet(lv->szMapperDev, &size) == 0) {
            lv->size = size;
        }
    }
    for (int i = 0; pVG->pPVList != nullptr && i < pVG->pPVList->nItem; ++i) {
        if (ZUVLCSzListPush(&pCopy->pPVList, ZUVLCSzListGet(pVG->pPVList, i)) < 0) {
            ZUVOLVMVGInfoRelease(pCopy);
            return nullptr;
        }
    }
    return pCopy;
}

}  // namespace zuvo::storage::detail
