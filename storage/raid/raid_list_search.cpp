// The first array of a list that the filter takes: by array path (mode 1, others passed over) or member disk
// (mode 2), by the port of the first member, and by resynchronisation (0: idle; 1: RAID 1, 5 or 6
// resynchronising or about to), the last taking an array at once. Returns 1 with it in *ppInfo (when not
// NULL), 0 when none, -1 with 0x0D00 for a NULL filter.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/port.h"
#include "zuvostorage/raid.h"

namespace {

bool Takes(const RAID_INFO *info, const RAID_LIST_FILTER &f)
{
    bool match = false;
    if (f.szPath != nullptr) {
        if (f.mode == ZUVO_RAID_FILTER_ARRAY) {
            if (std::strcmp(f.szPath, info->szPath) != 0) {
                return false;
            }
            match = true;
        } else if (f.mode == ZUVO_RAID_FILTER_DISK) {
            match = ZUVORAIDDiskListSearch(info->pDisks, f.szPath, nullptr) == 1;
        }
    }
    if (f.pPortType != nullptr) {
        const char *first = info->pDisks != nullptr ? info->pDisks->szPath : "";
        DISK_TOPOLOGY topology{};
        if (ZUVODiskPathParse(first, &topology) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to parse disk path: %s", __FILE_NAME__, __LINE__, first);
            return false;
        }
        // The port filter only adds a way to match: an array already taken by its path or disk stays taken.
        if (ZUVOExternalDiskPortCheck(first) == *f.pPortType) {
            match = true;
        }
    }
    if (f.pSync != nullptr) {
        int state = info->rebuild.state;
        if (*f.pSync == 0 && state == ZUVO_RAID_REBUILD_IDLE) {
            return true;
        }
        bool redundant = info->level == ZUVO_RAID_LEVEL_1 || info->level == ZUVO_RAID_LEVEL_5 ||
                         info->level == ZUVO_RAID_LEVEL_6;
        if (*f.pSync == 1 && redundant &&
            (state == ZUVO_RAID_REBUILD_RESYNC || state == ZUVO_RAID_REBUILD_PENDING)) {
            return true;
        }
    }
    return match;
}

}  // namespace

extern "C" int ZUVORAIDListSearch(RAID_INFO_LIST *pList, const RAID_LIST_FILTER *pFilter, RAID_INFO **ppInfo)
{
    if (pFilter == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    for (; pList != nullptr; pList = pList->next) {
        if (pList->pInfo == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d RAID_INFO is NULL", __FILE_NAME__, __LINE__);
            continue;
        }
        if (Takes(pList->pInfo, *pFilter)) {
            if (ppInfo != nullptr) {
                *ppInfo = pList->pInfo;
            }
            return 1;
        }
    }
    return 0;
}
