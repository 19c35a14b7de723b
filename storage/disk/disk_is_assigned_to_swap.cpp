// Whether an internal disk's second partition belongs to the swap array, from the copy of "swap_disks" under
// "/tmp" (the file is asked once per process when the copy is missing).
// Returns 1 listed, 0 not listed or not internal, 2 no value at all, -1 on failure.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/disk/disk_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"
#include "zuvocore/str.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

namespace {

bool gFileAsked = false;

}  // namespace

extern "C" int ZUVODiskIsAssignedToSwap(const char *szDiskPath)
{
    DISK_TOPOLOGY topology{};
    if (!SwapDiskTopology(szDiskPath, &topology, __FILE_NAME__, __LINE__)) {
        return -1;
    }
    if (topology.kind != ZUVO_DISK_KIND_INTERNAL) {
        return 0;
    }
    char szValue[256] = "";
    if (ZUVLCINFOGetKeyValFromTmp(kSwapKey, szValue, sizeof szValue) != 0) {
        szValue[0] = '\0';
        if (!gFileAsked) {
            gFileAsked = true;
            if (ZUVLCFileGetKeyValue(kInfoConf, kSwapKey, szValue, sizeof szValue, 0) < 0) {
                Log(LOG_ERR, "%s:%d Error happened when trying to get key %s from %s", __FILE_NAME__, __LINE__,
                    kSwapKey, kInfoConf);
                return -1;
            }
            if (szValue[0] != '\0') {
                ZUVLCINFOCopyKeyValToTmp(kSwapKey);
            }
        }
    }
    ZUVLCStrTrimSpace(szValue, nullptr);
    if (szValue[0] == '\0') {
        return 2;
    }
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(512);
    if (pList == nullptr || ZUVLCStrSep(szValue, " ", &pList) < 0) {
        Log(LOG_ERR, "%s:%d Key token failed, %s", __FILE_NAME__, __LINE__, szValue);
        ZUVLCSzListFree(pList);
        return -1;
    }
    char szIndex[16];
    std::snprintf(szIndex, sizeof szIndex, "%d", topology.index);
    int listed = 0;
    for (int i = 0; i < pList->nItem && listed == 0; ++i) {
        const char *item = ZUVLCSzListGet(pList, i);
        listed = item != nullptr && std::strcmp(item, szIndex) == 0 ? 1 : 0;
    }
    ZUVLCSzListFree(pList);
    return listed;
}
