// Releases a list of DDNS section names. Returns NULL, for the caller to store over its head.
#include <cstdlib>

#include "zuvoservices/ddns.h"

ZUVO_DDNS_SECTION *ZUVODDNSSectionListFree(ZUVO_DDNS_SECTION *pList)
{
    while (pList != nullptr) {
        ZUVO_DDNS_SECTION *pNext = pList->pNext;
        std::free(pList);
        pList = pNext;
    }
    return nullptr;
}
