// Frees the slot of the live record whose key is szKey: its key becomes "@deleted" (the value stays), the
// count drops by one and the header is rewritten. Returns 1 deleted, 0 not found, -1 (0x0D00 for bad
// arguments; a failed write, where a failed header rewrite leaves the slot freed and the count as it was).
#include "storage/pool/pool_meta_internal.h"

extern "C" int PoolMetaOpDelete(POOL_META_HANDLE *pHandle, const char *szKey)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (!PoolHandleOpen(pHandle) || !PoolTextFits(szKey)) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    PoolRecord rec;
    int rc = PoolScan(pHandle, rec, __FILE_NAME__, __LINE__,
                      [&](const PoolRecord &r) { return std::strcmp(r.key, szKey) == 0; });
    if (rc != 1) {
        return rc;
    }
    if (lseek(pHandle->fd, rec.pos, SEEK_SET) < 0) {
        Log(LOG_ERR, "%s:%d failed to lseek meta (key: %s)", __FILE_NAME__, __LINE__, szKey);
        return -1;
    }
    if (!PoolFieldWrite(pHandle->fd, ZUVO_POOL_META_DELETED_KEY)) {
        Log(LOG_ERR, "%s:%d failed to delete meta (%s)", __FILE_NAME__, __LINE__, szKey);
        return -1;
    }
    --pHandle->count;
    if (lseek(pHandle->fd, 0, SEEK_SET) < 0 || ZUVOSpacePoolMetaHeaderSet(pHandle) != 0) {
        ++pHandle->count;
        Log(LOG_ERR, "%s:%d failed to set meta header", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 1;
}
