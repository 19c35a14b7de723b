// The status of an array from the kernel's information and its members: crashed without members or with a
// member in error, normal with every designed member in sync, else degraded while no more members are missing
// than the level may lose. Returns 0 with the status; -1 with 0x0D00, or for a level the table does not know.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/err.h"

extern "C" int ZUVORAIDDecideStatus(const RAID_ARRAY_INFO *pArray, const RAID_DISK *pList, int *pStatus)
{
    if (pArray == nullptr || pStatus == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int all = 0, inError = 0, inSync = 0;
    for (const RAID_DISK *d = pList; d != nullptr; d = d->next) {
        ++all;
        inError += d->state == ZUVO_RAID_DISK_ERROR;
        inSync += d->state == ZUVO_RAID_DISK_IN_SYNC;
    }
    int code = zuvo::storage::raid::LevelCode(pArray->level);
    if (code == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d unknown raid level: %d", __FILE_NAME__, __LINE__, pArray->level);
        return -1;
    }
    int missing = pArray->raidDisks - inSync;
    int parity = ZUVORAIDParityDiskCount(code, pArray->raidDisks);
    if (all == 0 || inError > 0) {
        *pStatus = ZUVO_RAID_STATUS_CRASHED;
    } else if (missing < 1) {
        *pStatus = ZUVO_RAID_STATUS_NORMAL;
    } else if (parity < missing) {
        *pStatus = ZUVO_RAID_STATUS_CRASHED;
    } else {
        *pStatus = ZUVO_RAID_STATUS_DEGRADED;
    }
    return 0;
}
