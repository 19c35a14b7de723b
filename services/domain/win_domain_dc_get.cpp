// The controller that served the latest join, as the samba tools recorded it in domain_info. Returns 1 with
// the controller in the buffer when it is recorded and its time key is absent or at most 30 seconds old (a
// time after now also counts); 0 when none is recorded or the record is older; -1 (0x0D00, read errors).
#include <cstdlib>
#include <ctime>

#include "core/internal.h"
#include "zuvoservices/domain.h"

int ZUVOWinDomainDCGet(const char *szDcKey, const char *szTimeKey, char *szBuf, int cbBuf)
{
    if (szDcKey == nullptr || szTimeKey == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const int r = ZUVOWinDomainInfoGet(szDcKey, szBuf, cbBuf);
    if (r <= 0) {
        return r;
    }
    char when[32];
    const int t = ZUVOWinDomainInfoGet(szTimeKey, when, sizeof when);
    if (t < 0) {
        return -1;
    }
    if (t == 0) {
        return 1;
    }
    const long then = std::strtol(when, nullptr, 10);
    const long now = static_cast<long>(std::time(nullptr));
    return then >= now || now - then <= 30 ? 1 : 0;
}
