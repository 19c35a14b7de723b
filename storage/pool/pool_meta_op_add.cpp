// Adds a record: into the first free slot met before the last live record, else right after it; then the
// count rises by one and the header is rewritten. Returns 0, or -1 (0x2100 when a live record holds the key,
// the store unchanged; 0x0D00 for bad arguments or a key or value over 1023 characters; a failed read or
// write, where a failed header rewrite leaves the record written and the count as it was).
#include "storage/pool/pool_meta_internal.h"

extern "C" int PoolMetaOpAdd(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (!PoolHandleOpen(pHandle) || !PoolTextFits(szKey) || !PoolTextFits(szValue)) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    PoolRecord rec;
    off_t freeSlot = -1;
    int rc = PoolScan(
        pHandle, rec, __FILE_NAME__, __LINE__, [&](const PoolRecord &r) { return std::strcmp(r.key, szKey) == 0; },
        [&](const PoolRecord &r) {
            if (freeSlot < 0) {
                freeSlot = r.pos;
            }
        });
    if (rc < 0) {
        return -1;
    }
    if (rc == 1) {
        ZUVLC_ERR_SET(ZUVO_POOL_META_ERR_EXISTS);
        return -1;
    }
    if (freeSlot >= 0 && lseek(pHandle->fd, freeSlot, SEEK_SET) < 0) {
        Log(LOG_ERR, "%s:%d failed to lseek meta (%s,%s)", __FILE_NAME__, __LINE__, szKey, szValue);
        return -1;
    }
    if (!PoolFieldWrite(pHandle->fd, szKey) || !PoolFieldWrite(pHandle->fd, szValue)) {
        Log(LOG_ERR, "%s:%d failed to write meta (%s,%s)", __FILE_NAME__, __LINE__, szKey, szValue);
        return -1;
    }
    ++pHandle->count;
    if (lseek(pHandle->fd, 0, SEEK_SET) < 0) {
        --pHandle->count;
        Log(LOG_ERR, "%s:%d failed to lseek meta (%s,%s)", __FILE_NAME__, __LINE__, szKey, szValue);
        return -1;
    }
    if (ZUVOSpacePoolMetaHeaderSet(pHandle) != 0) {
        --pHandle->count;
        Log(LOG_ERR, "%s:%d failed to set meta header", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
