// Releases a port list (NULL accepted).
#include <cstdlib>

#include "zuvoservices/servicedef.h"

void ZUVOServicePortListFree(ZUVO_SERVICE_CONF_PORT *pList)
{
    while (pList != nullptr) {
        ZUVO_SERVICE_CONF_PORT *next = pList->next;
        std::free(pList);
        pList = next;
    }
}
