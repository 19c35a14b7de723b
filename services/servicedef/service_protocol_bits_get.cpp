// The protocol bits of one row of the protocol table. Returns 0; -1 with 0x0D00.
#include "services/servicedef/service_protocol_table.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceProtocolBitsGet(int row, int *pBits)
{
    if (row < 0 || row >= kProtocolCount || pBits == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *pBits = kProtocols[row].bits;
    return 0;
}
