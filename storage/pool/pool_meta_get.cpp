// Looks one record of a VG's store up: by key (the value is copied) or else by value (the key is copied).
// Returns 1 found, 0 not found (also for a query without either), -1 (0x0D00 for bad arguments).
#include <fcntl.h>

#include "storage/pool/pool_meta_internal.h"
#include "storage/pool/pool_meta_scope.h"

namespace {

// The lookup in the copy of the store that an open rebuild holds: as GetValue or GetKey answer it.
int SnapshotLookup(const zuvo::storage::detail::PoolMetaSnapshot &snapshot, bool byKey, const char *szText, char *szBuf,
                   int cbBuf)
{
    for (const auto &[key, value] : snapshot.records) {
        if ((byKey ? key : value) == szText) {
            return zuvo::storage::detail::PoolTextCopy(szBuf, cbBuf, (byKey ? value : key).c_str(), __FILE_NAME__,
                                                       __LINE__);
        }
    }
    return 0;
}

} // namespace

extern "C" int ZUVOSpacePoolMetaGet(const char *szVGPath, const POOL_META_QUERY *pQuery, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr || pQuery == nullptr || szBuf == nullptr || cbBuf <= 0) {
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    const bool byKey = pQuery->szKey != nullptr;
    const char *text = byKey ? pQuery->szKey : pQuery->szValue;
    // Inside a rebuild the store is read once; a key or value too long for a field goes the long way, where
    // the operator refuses it.
    const PoolMetaSnapshot *snapshot =
        text != nullptr && PoolTextFits(text) ? PoolMetaScopeSnapshot(szVGPath) : nullptr;
    POOL_META_HANDLE handle{};
    handle.fd = -1;
    POOL_META_OPS ops{};
    if (snapshot == nullptr && ZUVOSpacePoolMetaOpen(szVGPath, O_RDONLY, &handle, &ops) != 0) {
        Log(LOG_ERR, "%s:%d Failed to read meta operator: %s", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    int rc = 0;
    if (text != nullptr) {
        if (snapshot != nullptr) {
            rc = SnapshotLookup(*snapshot, byKey, text, szBuf, cbBuf);
        } else {
            rc = byKey ? ops.GetValue(&handle, text, szBuf, cbBuf) : ops.GetKey(&handle, text, szBuf, cbBuf);
        }
        if (rc < 0 && byKey) {
            Log(LOG_ERR, "%s:%d Failed to get meta: %s (key: %s)", __FILE_NAME__, __LINE__, szVGPath, text);
        } else if (rc < 0) {
            Log(LOG_ERR, "%s:%d Failed to get meta: %s (value: %s)", __FILE_NAME__, __LINE__, szVGPath, text);
        }
    }
    ZUVOSpacePoolMetaClose(&handle);
    return rc;
}
