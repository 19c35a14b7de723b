// Deletes the record of szKey from a VG's store. Returns 0 (deleted, or no such key), -1 (0x0D00 for bad
// arguments).
#include <fcntl.h>

#include "storage/pool/pool_meta_internal.h"

extern "C" int ZUVOSpacePoolMetaDelete(const char *szVGPath, const char *szKey)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr || szKey == nullptr) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    POOL_META_HANDLE handle{};
    POOL_META_OPS ops{};
    if (ZUVOSpacePoolMetaOpen(szVGPath, O_RDWR, &handle, &ops) != 0) {
        Log(LOG_ERR, "%s:%d Failed to read meta operator: %s, errno=%m", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    int rc = ops.Delete(&handle, szKey);
    if (rc < 0) {
        Log(LOG_ERR, "%s:%d Failed to get meta: %s (key: %s)", __FILE_NAME__, __LINE__, szVGPath, szKey);
    }
    ZUVOSpacePoolMetaClose(&handle);
    return rc < 0 ? -1 : 0;
}
