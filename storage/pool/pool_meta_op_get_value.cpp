// Copies the value of the first live record whose key is szKey. Returns 1 found, 0 not found, -1 (0x0D00 for
// bad arguments, 0x0100 when the value does not fit szBuf, or a failed read).
#include "storage/pool/pool_meta_internal.h"

extern "C" int PoolMetaOpGetValue(POOL_META_HANDLE *pHandle, const char *szKey, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (!PoolHandleOpen(pHandle) || !PoolTextFits(szKey) || szBuf == nullptr || cbBuf <= 0) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    PoolRecord rec;
    int rc = PoolScan(pHandle, rec, __FILE_NAME__, __LINE__,
                      [&](const PoolRecord &r) { return std::strcmp(r.key, szKey) == 0; });
    if (rc != 1) {
        return rc;
    }
    return PoolTextCopy(szBuf, cbBuf, rec.value, __FILE_NAME__, __LINE__);
}
