// A copy of every LV record of a chain, in order. Returns NULL for an empty chain or when a copy cannot be
// allocated (the copies made are freed).
#include <cstdlib>
#include <cstring>

#include "zuvostorage/lvm.h"

extern "C" LVM_LV_INFO *ZUVOLVMLVInfoDup(const LVM_LV_INFO *pChain)
{
    LVM_LV_INFO *pHead = nullptr;
    LVM_LV_INFO **ppTail = &pHead;
    for (const LVM_LV_INFO *p = pChain; p != nullptr; p = p->pNext) {
        LVM_LV_INFO *pCopy = ZUVOLVMLVInfoAlloc();
        if (pCopy == nullptr) {
            ZUVOLVMLVInfoFree(pHead);
            return nullptr;
        }
        std::memcpy(pCopy, p, sizeof *pCopy);
        pCopy->pNext = nullptr;
        *ppTail = pCopy;
        ppTail = &pCopy->pNext;
    }
    return pHead;
}
