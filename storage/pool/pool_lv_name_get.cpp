// The logical-volume name of a pool for a reference: "volume_N" for "/volumeN", "lv" for "lv"; else the key
// under which the store holds the reference, the caller's default name, or the first "iscsi_N" (N from 0 to
// 999) that no logical volume of the VG has. Returns 0, or -1 (0x0D00 for bad arguments).
#include <cstdio>
#include <string>

#include "storage/pool/pool_meta_internal.h"
#include "zuvostorage/space.h"

using zuvo::storage::detail::PoolTextOutput;

namespace {

bool LVNameTaken(const LVM_LV_INFO *pChain, const std::string &name)
{
    for (const LVM_LV_INFO *lv = pChain; lv != nullptr; lv = lv->pNext) {
        if (name == lv->szName) {
            return true;
        }
    }
    return false;
}

// A new iSCSI name for the pool at szVGPath; false (logged) when the pool cannot be read or all are taken.
bool NewISCSIName(const char *szVGPath, char *szBuf, int cbBuf)
{
    using zuvo::platform::Log;
    SPACE_INFO *pSpace = nullptr;
    if (ZUVOSpaceInfoGet(szVGPath, &pSpace) != 1 || pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to get space info: space path='%s'", __FILE_NAME__, __LINE__, szVGPath);
        ZUVOSpaceInfoListFree(pSpace);
        return false;
    }
    bool found = false;
    if (pSpace->pVG == nullptr) {
        Log(LOG_ERR, "%s:%d No vg info: is it VG? '%s'", __FILE_NAME__, __LINE__, szVGPath);
    } else {
        for (int i = 0; i < 1000 && !found; ++i) {
            std::string name = "iscsi_" + std::to_string(i);
            if (!LVNameTaken(pSpace->pVG->pLVList, name)) {
                found = PoolTextOutput(szBuf, cbBuf, "", name.c_str());
                break;
            }
        }
    }
    ZUVOSpaceInfoListFree(pSpace);
    return found;
}

} // namespace

extern "C" int ZUVOSpacePoolLVNameGet(const POOL_LV_NAME_GET *pName, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pName == nullptr || pName->szReference == nullptr || szBuf == nullptr || cbBuf <= 0) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    std::string_view ref(pName->szReference);
    if (ref.starts_with("/volume")) {
        return PoolTextOutput(szBuf, cbBuf, "volume_", pName->szReference + 7) ? 0 : -1;
    }
    if (ref == "lv") {
        return PoolTextOutput(szBuf, cbBuf, "", "lv") ? 0 : -1;
    }
    if (pName->szVGPath == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        PoolBadParameter(__FILE_NAME__, __LINE__);
        return -1;
    }
    POOL_META_QUERY query{nullptr, const_cast<char *>(pName->szReference)};
    // A store that cannot be read may well hold the reference: a new name then would give one target two
    // volumes.
    int rc = ZUVOSpacePoolMetaGet(pName->szVGPath, &query, szBuf, cbBuf);
    if (rc == 1) {
        return 0;
    }
    if (rc == 0) {
        if (pName->szDefaultName != nullptr && pName->szDefaultName[0] != '\0') {
            if (PoolTextOutput(szBuf, cbBuf, "", pName->szDefaultName)) {
                return 0;
            }
        } else if (NewISCSIName(pName->szVGPath, szBuf, cbBuf)) {
            return 0;
        }
    }
    Log(LOG_ERR, "%s:%d failed to get new lv name for %s", __FILE_NAME__, __LINE__, pName->szVGPath);
    return -1;
}
