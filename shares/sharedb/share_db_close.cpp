// Closes the share cache and frees its box. Returns 0; -1 with 0x0D00 for NULL.
#include <cstdlib>

#include "core/internal.h"
#include "zuvoshares/sharedb.h"

int ZUVOShareDBClose(ZUVOSHAREDB *pShareDb)
{
    if (pShareDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pShareDb->pDb != nullptr) {
        ZUVLCBdbClose(pShareDb->pDb);
    }
    std::free(pShareDb);
    return 0;
}
