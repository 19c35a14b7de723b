// Releases a port set with its nodes (NULL accepted).
#include <cstdlib>

#include "zuvoservices/servicedef.h"

void ZUVLPortRangeFree(ZUVO_PORT_RANGE *pSet)
{
    if (pSet != nullptr) {
        ZUVOServicePortListFree(pSet->pHead);
        std::free(pSet);
    }
}
