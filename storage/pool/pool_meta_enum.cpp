// Sets every live key/value pair of a VG's store into *ppHash (already allocated). Returns 0, or -1 (0x0D00
// for bad arguments).
#include <fcntl.h>

#include "storage/pool/pool_meta_internal.h"

extern "C" int ZUVOSpacePoolMetaEnum(const char *szVGPath, ZUVLSZHASH **ppHash)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr || ppHash == nullptr || *ppHash == nullptr) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    POOL_META_HANDLE handle{};
    POOL_META_OPS ops{};
    if (ZUVOSpacePoolMetaOpen(szVGPath, O_RDONLY, &handle, &ops) != 0) {
        Log(LOG_ERR, "%s:%d Failed to read meta operator: %s, errno=%m", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    int rc = ops.Enum(&handle, ppHash);
    if (rc < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum meta from %s", __FILE_NAME__, __LINE__, szVGPath);
    }
    ZUVOSpacePoolMetaClose(&handle);
    return rc < 0 ? -1 : 0;
}
