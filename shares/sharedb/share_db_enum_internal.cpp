// Walks every share of the cache and pushes the name of each record that the filter accepts into the
// caller's list. Returns the number pushed; -1 (0x0D00, a begin callback that refused, a failed push).
#include <algorithm>
#include <cerrno>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/bdb.h"
#include "zuvoshares/sharedb.h"

int ZUVOShareDBEnumInternal(ZUVOSHAREDB *pShareDb, ZUVLSZLIST **ppList, const ZUVOSHAREDB_ENUM_OPS *pOps,
                            void *pBeginArg, void *pFilterArg)
{
    if (pShareDb == nullptr || pShareDb->pDb == nullptr || ppList == nullptr || *ppList == nullptr || pOps == nullptr ||
        pOps->pfnFilter == nullptr || (pOps->pfnBegin == nullptr) != (pOps->pfnEnd == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pOps->pfnBegin != nullptr && pOps->pfnBegin(pOps, pBeginArg) != 0) {
        return -1;
    }
    // Every walk starts at the first share, whatever an earlier walk of the same box left.
    ZUVLCBdbCursorSetType(pShareDb->pDb, ZUVLC_BDB_CURSOR_FIRST);
    ZUVOSHARE *share = nullptr;
    // The key and value buffers serve the whole walk rather than one record each. A read leaves the length
    // of what it read in the size, so the buffers' allocated sizes are kept apart.
    void *key = nullptr;
    size_t cbKeyAlloc = 0;
    void *data = nullptr;
    size_t cbDataAlloc = 0;
    auto next = [&] {
        size_t cbKey = cbKeyAlloc;
        size_t cbData = cbDataAlloc;
        const int r = ZUVLCBdbCursorGet(pShareDb->pDb, 1, &key, &cbKey, &data, &cbData);
        // An empty record still takes one byte.
        cbKeyAlloc = key != nullptr ? std::max({cbKeyAlloc, cbKey, size_t{1}}) : 0;
        cbDataAlloc = data != nullptr ? std::max({cbDataAlloc, cbData, size_t{1}}) : 0;
        return r == 0 && ZUVOShareDBUnPackEx(data, cbData, &share) == 0;
    };
    int count = 0;
    for (bool first = true; next(); first = false) {
        if (first) {
            ZUVLCBdbCursorSetType(pShareDb->pDb, ZUVLC_BDB_CURSOR_NEXT);
        }
        if (pOps->pfnFilter(pOps, share, pFilterArg) != 0) {
            continue;
        }
        if (ZUVLCSzListPush(ppList, share->szName) < 0) {
            zuvo::platform::Log(LOG_WARNING, "%s:%d ZUVLCSzListPush error. errno=%d/%m", __FILE_NAME__, __LINE__,
                                errno);
            count = -1;
            break;
        }
        ++count;
    }
    ZUVLCBdbCursorSetType(pShareDb->pDb, ZUVLC_BDB_CURSOR_NEXT);
    if (pOps->pfnEnd != nullptr) {
        pOps->pfnEnd(pOps);
    }
    ZUVLCBdbFree(key);
    ZUVLCBdbFree(data);
    ZUVOShareFree(share);
    return count;
}
