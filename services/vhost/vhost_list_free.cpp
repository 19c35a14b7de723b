// Releases a whole list of virtual hosts (NULL accepted).
#include "zuvoservices/vhost.h"

void ZUVOVHostListFree(ZUVO_VHOST_INFO *pList)
{
    while (pList != nullptr) {
        ZUVO_VHOST_INFO *next = pList->next;
        ZUVOVHostInfoFree(pList);
        pList = next;
    }
}
