// A new empty port set; NULL when memory runs out (no error recorded).
#include <cstdlib>

#include "zuvoservices/servicedef.h"

ZUVO_PORT_RANGE *ZUVLPortRangeCreate(void)
{
    return static_cast<ZUVO_PORT_RANGE *>(std::calloc(1, sizeof(ZUVO_PORT_RANGE)));
}
