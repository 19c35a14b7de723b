// The next array path that no array and no other process's space build uses. Returns 0 with it in szBuf, -1.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_check.h"

// Asks ZUVOSpacePathUnusedGet for a single array path and copies it from a temporary list into the
// caller's buffer. Once the list exists, failures fall through with rc still -1, so it is freed on
// one exit.
extern "C" int ZUVOSpaceUnusedRAIDPathFind(char *szBuf, int cbBuf)
{
    using zuvo::platform::Log;
    if (szBuf == nullptr || cbBuf <= 0) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    if (list == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate list, errno=%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    int rc = -1;
    const char *path = nullptr;
    if (ZUVOSpacePathUnusedGet(ZUVO_SPACE_PATH_RAID, 1, &list) != 0) {
        Log(LOG_ERR, "%s:%d failed to find RAID path", __FILE_NAME__, __LINE__);
    } else if ((path = list->nItem > 0 ? ZUVLCSzListGet(list, 0) : nullptr) == nullptr) {
        Log(LOG_ERR, "%s:%d failed to get unused ID from list", __FILE_NAME__, __LINE__);
    } else {
        int n = std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", path);
        // snprintf returns the full length wanted: an 8-character path needs cbBuf 9. With 8, n is
        // 8 and the result is -1, though szBuf already holds the cut path.
        rc = n >= 0 && n < cbBuf ? 0 : -1;
    }
    ZUVLCSzListFree(list);
    return rc;
}
