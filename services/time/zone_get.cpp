// Reads the configured time zone's name (key timezone of "/etc/zuvoinfo.conf") under the shared lock of that
// file. Returns 0; -1 with 0x0D00, 0x0400, 0x2000 (no zone) or 0x0100 (szBuf too small, *pcbNeeded still set).
#include <syslog.h>

#include "core/internal.h"
#include "services/time/time_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/time.h"

using namespace zuvo::services::time;

namespace {

int ReadZone(char *szBuf, int cbBuf, int *pcbNeeded)
{
    int cbNeeded = ZUVLCFileGetKeyValue(kInfoFile, kZoneKey, nullptr, 0, 0);
    if (cbNeeded <= 0) {
        return -1;
    }
    *pcbNeeded = cbNeeded;
    if (szBuf == nullptr && cbBuf == 0) {
        return 0;
    }
    if (cbBuf < cbNeeded) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return ZUVLCFileGetKeyValue(kInfoFile, kZoneKey, szBuf, cbBuf, 0) > 0 ? 0 : -1;
}

} // namespace

int ZUVOZoneGet(char *szBuf, int cbBuf, int *pcbNeeded)
{
    if (pcbNeeded == nullptr || (szBuf == nullptr && cbBuf != 0) || cbBuf < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCFileLock(kInfoLock | ZUVLC_LOCK_SHARED, 5) != 0) {
        return -1;
    }
    int r = ReadZone(szBuf, cbBuf, pcbNeeded);
    if (ZUVLCFileUnlock(kInfoLock) != 0 && r == 0) {
        return -1;
    }
    return r;
}
