// 1 when szKey of the "zuvo_pm_info" file szInfoPath has a value (stored in buf), else 0.
#include "zuvocore/file.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxInfoKeyGet(const char *szKey, const char *szInfoPath, char *buf, int cbBuf)
{
    if (szKey == nullptr || szInfoPath == nullptr || buf == nullptr || cbBuf <= 0) {
        return 0;
    }
    return ZUVLCFileGetKeyValue(szInfoPath, szKey, buf, cbBuf, 0) >= 1 ? 1 : 0;
}
