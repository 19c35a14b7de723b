// The reference of the space that a pool's logical volume carries, with its kind: "lv" gives the block's
// reference and space type, "volume_N" gives "/volumeN" (kind 1), "iscsi_N" the store's value of that key
// (kind 2), the store's own volume nothing. Returns 0, or -1 (0x0D00 for bad arguments; an iSCSI volume
// without a readable record; an unknown name).
#include <cstdio>

#include "storage/pool/pool_meta_internal.h"

extern "C" int ZUVOSpacePoolLVNameParse(const POOL_LV_NAME_PARSE *pParse, char *szBuf, int cbBuf, int *pKind)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pParse == nullptr || pParse->szLVName == nullptr || pParse->szVGPath == nullptr || szBuf == nullptr ||
        cbBuf <= 0 || pKind == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    std::string_view name(pParse->szLVName);
    if (name == "lv") {
        if (pParse->pBlock == nullptr) {
            Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
            PoolBadParameter(__FILE_NAME__, __LINE__);
            return -1;
        }
        *pKind = pParse->pBlock->spaceType;
        return PoolTextOutput(szBuf, cbBuf, "", pParse->pBlock->szReference) ? 0 : -1;
    }
    if (name.starts_with("volume_")) {
        *pKind = ZUVO_POOL_LV_KIND_VOLUME;
        return PoolTextOutput(szBuf, cbBuf, "/volume", pParse->szLVName + 7) ? 0 : -1;
    }
    if (name.starts_with("iscsi_")) {
        *pKind = ZUVO_POOL_LV_KIND_ISCSI;
        // A volume without its record has no target to show; an empty reference would pass for one.
        POOL_META_QUERY query{const_cast<char *>(pParse->szLVName), nullptr};
        if (ZUVOSpacePoolMetaGet(pParse->szVGPath, &query, szBuf, cbBuf) != 1) {
            szBuf[0] = '\0';
            Log(LOG_ERR, "%s:%d failed to get pool meta from '%s', key: '%s'", __FILE_NAME__, __LINE__,
                pParse->szVGPath, pParse->szLVName);
            return -1;
        }
        return 0;
    }
    if (name == ZUVO_POOL_META_LV_NAME) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d Unknown lv name '%s'", __FILE_NAME__, __LINE__, pParse->szLVName);
    return -1;
}
