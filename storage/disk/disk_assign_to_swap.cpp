// Adds an internal disk's index to "swap_disks", or removes it, and refreshes the copy under "/tmp".
// The value is read, changed and written back under the zuvoinfo lock, so that two callers changing it at the
// same time do not lose one change. Returns 0 when the value was rewritten, -1 otherwise.
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "storage/disk/disk_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"
#include "zuvocore/str.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

namespace {

int Rewrite(int index, int action)
{
    char szValue[256] = "";
    int rc = ZUVLCFileGetKeyValue(kInfoConf, kSwapKey, szValue, sizeof szValue, 0);
    if (rc < 0) {
        Log(LOG_ERR, "%s:%d Error happened when trying to get key %s from %s", __FILE_NAME__, __LINE__, kSwapKey,
            kInfoConf);
        return -1;
    }
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(512);
    if (pList == nullptr) {
        return -1;
    }
    if (szValue[0] != '\0' && ZUVLCStrSep(szValue, " ", &pList) < 0) {
        Log(LOG_ERR, "%s:%d Key token failed, %s", __FILE_NAME__, __LINE__, szValue);
        ZUVLCSzListFree(pList);
        return -1;
    }
    char szIndex[16];
    std::snprintf(szIndex, sizeof szIndex, "%d", index);
    std::string joined;
    bool listed = false;
    for (int i = 0; i < pList->nItem; ++i) {
        const char *item = ZUVLCSzListGet(pList, i);
        if (item == nullptr || *item == '\0') {
            continue;
        }
        if (std::strcmp(item, szIndex) == 0) {
            listed = true;
            if (action == ZUVO_DISK_SWAP_REMOVE) {
                continue;
            }
        }
        joined += item;
        joined += ' ';
    }
    ZUVLCSzListFree(pList);
    if (action == ZUVO_DISK_SWAP_ADD && !listed) {
        joined += szIndex;
    }
    while (!joined.empty() && joined.back() == ' ') {
        joined.pop_back();
    }
    if (!joined.empty()) {
        if (ZUVLCFileSetKeyValue(kInfoConf, kSwapKey, joined.c_str(), "%s=\"%s\"\n") < 0) {
            Log(LOG_ERR, "%s:%d Error happened when trying to set key %s in %s", __FILE_NAME__, __LINE__, kSwapKey,
                kInfoConf);
            return -1;
        }
        // A copy that could not be refreshed must not keep answering with the old value: without it the
        // readers go to the file.
        if (ZUVLCINFOCopyKeyValToTmp(kSwapKey) != 0) {
            unlink("/tmp/swap_disks");
        }
        return 0;
    }
    if (ZUVLCFileRemoveKey(kInfoConf, kSwapKey) < 0) {
        Log(LOG_ERR, "%s:%d Error happened when trying to set key %s in %s", __FILE_NAME__, __LINE__, kSwapKey,
            kInfoConf);
        return -1;
    }
    // Without a value there is nothing to copy; a copy left behind would still list the removed disk.
    unlink("/tmp/swap_disks");
    return 0;
}

}  // namespace

extern "C" int ZUVODiskAssignToSwap(const char *szDiskPath, int action)
{
    DISK_TOPOLOGY topology{};
    if (!SwapDiskTopology(szDiskPath, &topology, __FILE_NAME__, __LINE__)) {
        return -1;
    }
    if (topology.kind != ZUVO_DISK_KIND_INTERNAL) {
        return -1;
    }
    if (ZUVLCFileLock(kInfoLockBit | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
        return -1;
    }
    int rc = Rewrite(topology.index, action);
    // Keep the record of a failed rewrite rather than that of the unlock.
    int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile();
    int line = ZUVLCErrGetLine();
    ZUVLCFileUnlock(kInfoLockBit);
    if (rc != 0) {
        ZUVLCErrSetEx(code, file, line);
    }
    return rc;
}
