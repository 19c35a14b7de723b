// Releases a list of definition files with all their sections (NULL accepted).
#include <cstdlib>

#include "zuvoservices/servicedef.h"

void ZUVOServiceConfFree(ZUVO_SERVICE_CONF *pList)
{
    while (pList != nullptr) {
        ZUVO_SERVICE_CONF *next = pList->next;
        ZUVOServiceSectionListFree(pList->pSections);
        std::free(pList);
        pList = next;
    }
}
