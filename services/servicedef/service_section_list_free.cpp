// Releases a section list with both port lists of every section (NULL accepted).
#include <cstdlib>

#include "zuvoservices/servicedef.h"

void ZUVOServiceSectionListFree(ZUVO_SERVICE_CONF_SECTION *pList)
{
    while (pList != nullptr) {
        ZUVO_SERVICE_CONF_SECTION *next = pList->next;
        ZUVOServicePortListFree(pList->pSrcPorts);
        ZUVOServicePortListFree(pList->pDstPorts);
        std::free(pList);
        pList = next;
    }
}
