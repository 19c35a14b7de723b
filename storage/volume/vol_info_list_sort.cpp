// Sorts a chain of volume records by number, ascending (equal numbers keep their order); returns the head.
#include "zuvostorage/mount_vol.h"

extern "C" ZUVOVOLINFOLIST *ZUVOVolInfoListSort(ZUVOVOLINFOLIST *pList)
{
    ZUVOVOLINFOLIST *sorted = nullptr;
    while (pList != nullptr) {
        ZUVOVOLINFOLIST *node = pList;
        pList = pList->pNext;
        ZUVOVOLINFOLIST **pp = &sorted;
        while (*pp != nullptr && (*pp)->number <= node->number) {
            pp = &(*pp)->pNext;
        }
        node->pNext = *pp;
        *pp = node;
    }
    return sorted;
}
