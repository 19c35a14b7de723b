// The number of rows of the protocol table.
#include "services/servicedef/service_protocol_table.h"
#include "zuvoservices/servicedef.h"

int ZUVOServiceProtocolCount(void)
{
    return zuvo::services::servicedef::kProtocolCount;
}
