// Appends an LV record at the end of a chain, which then ends with it. Returns 0, or -1 for NULL arguments.
#include "zuvostorage/lvm.h"

extern "C" int ZUVOLVMLVInfoPush(LVM_LV_INFO **ppHead, LVM_LV_INFO *pInfo)
{
    if (ppHead == nullptr || pInfo == nullptr) {
        return -1;
    }
    pInfo->pNext = nullptr;
    LVM_LV_INFO **pp = ppHead;
    while (*pp != nullptr) {
        pp = &(*pp)->pNext;
    }
    *pp = pInfo;
    return 0;
}
