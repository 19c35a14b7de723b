// Sets every live key/value pair of the store into *ppHash. Returns 0, or -1 (0x0D00 for bad arguments, a
// failed read, or a pair the hash could not take).
#include "storage/pool/pool_meta_internal.h"

extern "C" int PoolMetaOpEnum(POOL_META_HANDLE *pHandle, ZUVLSZHASH **ppHash)
{
    using namespace zuvo::storage::detail;
    if (!PoolHandleOpen(pHandle) || ppHash == nullptr || *ppHash == nullptr) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    PoolRecord rec;
    bool failed = false;
    int rc = PoolScan(pHandle, rec, __FILE_NAME__, __LINE__, [&](const PoolRecord &r) {
        failed = ZUVLCSzHashSetValue(ppHash, r.key, r.value) < 0;
        return failed;
    });
    return rc < 0 || failed ? -1 : 0;
}
