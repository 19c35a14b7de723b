// The name of one row of the protocol table into szBuf. Returns 0; -1 with 0x0D00 or 0xBF00 (too small).
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/service_protocol_table.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceProtocolNameGet(int row, char *szBuf, int cbBuf)
{
    if (row < 0 || row >= kProtocolCount || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t len = std::strlen(kProtocols[row].name);
    if (len > static_cast<size_t>(cbBuf - 1)) {
        ZUVLC_ERR_SET(ZUVO_ERR_SERVICE_TOO_SMALL);
        zuvo::platform::Log(LOG_ERR, "%s:%d input array too small" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    std::memcpy(szBuf, kProtocols[row].name, len + 1);
    return 0;
}
