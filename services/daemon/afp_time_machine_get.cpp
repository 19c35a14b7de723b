// The name of the share that Time Machine backs up to ("time_machine_share"). Returns 1 with the name in the
// buffer (cut to fit), 0 when none is set, -1 (0x0D00, or the key cannot be read).
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;
using zuvo::platform::Log;

int ZUVOAfpTimeMachineGet(char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char value[492];
    const int r = ZUVLCFileGetKeyValue(kInfoConf, "time_machine_share", value, sizeof value, 0);
    if (r < 0) {
        Log(LOG_ERR, "%s:%d Failed to ZUVLCFileGetKeyValue 'time_machine_share', errno=0x%X", __FILE_NAME__,
            __LINE__, ZUVLCErrGet());
        return -1;
    }
    if (r == 0 || value[0] == '\0') {
        Log(LOG_DEBUG, "%s:%d key time_machine_share is not found", __FILE_NAME__, __LINE__);
        return 0;
    }
    const size_t n = std::min(std::strlen(value), static_cast<size_t>(cbBuf) - 1);
    std::memcpy(szBuf, value, n);
    szBuf[n] = '\0';
    return 1;
}
