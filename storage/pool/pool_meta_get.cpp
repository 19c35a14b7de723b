// Looks one record of a VG's store up: by key (the value is copied) or else by value (the key is copied).
// Returns 1 found, 0 not found (also for a query without either), -1 (0x0D00 for bad arguments).
#include <fcntl.h>

#include "storage/pool/pool_meta_internal.h"

extern "C" int ZUVOSpacePoolMetaGet(const char *szVGPath, const POOL_META_QUERY *pQuery, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr || pQuery == nullptr || szBuf == nullptr || cbBuf <= 0) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    POOL_META_HANDLE handle{};
    POOL_META_OPS ops{};
    if (ZUVOSpacePoolMetaOpen(szVGPath, O_RDONLY, &handle, &ops) != 0) {
        Log(LOG_ERR, "%s:%d Failed to read meta operator: %s", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    int rc = 0;
    if (pQuery->szKey != nullptr) {
        rc = ops.GetValue(&handle, pQuery->szKey, szBuf, cbBuf);
        if (rc < 0) {
            Log(LOG_ERR, "%s:%d Failed to get meta: %s (key: %s)", __FILE_NAME__, __LINE__, szVGPath, pQuery->szKey);
        }
    } else if (pQuery->szValue != nullptr) {
        rc = ops.GetKey(&handle, pQuery->szValue, szBuf, cbBuf);
        if (rc < 0) {
            Log(LOG_ERR, "%s:%d Failed to get meta: %s (value: %s)", __FILE_NAME__, __LINE__, szVGPath,
                pQuery->szValue);
        }
    }
    ZUVOSpacePoolMetaClose(&handle);
    return rc;
}
