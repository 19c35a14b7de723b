// Replaces the value of the live record whose key is szKey. Returns 1 replaced, 0 not found, -1 (0x0D00 for
// bad arguments or a value over 1023 characters, or a failed read or write).
#include "storage/pool/pool_meta_internal.h"

extern "C" int PoolMetaOpSet(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (!PoolHandleOpen(pHandle) || !PoolTextFits(szKey) || !PoolTextFits(szValue)) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    PoolRecord rec;
    int rc = PoolScan(pHandle, rec, __FILE_NAME__, __LINE__,
                      [&](const PoolRecord &r) { return std::strcmp(r.key, szKey) == 0; });
    if (rc != 1) {
        return rc;
    }
    if (lseek(pHandle->fd, rec.pos + static_cast<off_t>(kPoolField), SEEK_SET) < 0) {
        Log(LOG_ERR, "%s:%d failed to lseek meta (%s,%s)", __FILE_NAME__, __LINE__, szKey, szValue);
        return -1;
    }
    if (!PoolFieldWrite(pHandle->fd, szValue)) {
        Log(LOG_ERR, "%s:%d failed to write meta (%s,%s)", __FILE_NAME__, __LINE__, szKey, szValue);
        return -1;
    }
    return 1;
}
