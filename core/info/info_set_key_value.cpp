// Sets szKey to szValue in "/etc/zuvoinfo.conf" as key="value", under the exclusive zuvoinfo lock, so that
// no other process rewrites the file in between.
// Returns 0; -1 with 0x0D00 or the code of the failed lock, set or unlock.
#include "core/info/info_internal.h"
#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"

using namespace zuvo::core::info;

int ZUVLCINFOSetKeyValue(const char *szKey, const char *szValue)
{
    if (szKey == nullptr || szValue == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
        return -1;
    }
    if (ZUVLCFileSetKeyValue(kInfoFile, szKey, szValue, kInfoFormat) < 0) {
        // Keep the code of the failed set, not that of the unlock.
        int code = ZUVLCErrGet();
        const char *file = ZUVLCErrGetFile();
        int line = ZUVLCErrGetLine();
        ZUVLCFileUnlock(0x800);
        ZUVLCErrSetEx(code, file, line);
        return -1;
    }
    return ZUVLCFileUnlock(0x800) == 0 ? 0 : -1;
}
