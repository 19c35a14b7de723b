// Copies the key of the first live record whose value is szValue. Returns 1 found, 0 not found, -1 (0x0D00
// for bad arguments, 0x0100 when the key does not fit szBuf, or a failed read).
#include "storage/pool/pool_meta_internal.h"

extern "C" int PoolMetaOpGetKey(POOL_META_HANDLE *pHandle, const char *szValue, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (!PoolHandleOpen(pHandle) || !PoolTextFits(szValue) || szBuf == nullptr || cbBuf <= 0) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    PoolRecord rec;
    int rc = PoolScan(pHandle, rec, __FILE_NAME__, __LINE__,
                      [&](const PoolRecord &r) { return std::strcmp(r.value, szValue) == 0; });
    if (rc != 1) {
        return rc;
    }
    return PoolTextCopy(szBuf, cbBuf, rec.key, __FILE_NAME__, __LINE__);
}
