// Reads a key of the domain information file that the samba tools write during a join. Returns the value's
// length + 1 with the value in the buffer; 0 when the key is absent; -1 (0x0D00, the file unreadable).
#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

int ZUVOWinDomainInfoGet(const char *szKey, char *szBuf, int cbBuf)
{
    if (szKey == nullptr || szKey[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    szBuf[0] = '\0';
    return ZUVLCFileGetKeyValue(zuvo::services::domain::kDomainInfo, szKey, szBuf, cbBuf, 0);
}
