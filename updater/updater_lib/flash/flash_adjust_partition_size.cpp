// Moves whole erase blocks to the records whose image no longer fits, then recomputes where every moved or
// resized partition lies. Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_patch.h"

int ErrUPDTAdjustPartitionSize(UPDT_PATCH_INFO *pInfo, int nInfo)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr || nInfo <= 0) {
        Log(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    for (int i = 0; i < nInfo; ++i) {
        if (pInfo[i].balance >= 0) {
            continue;
        }
        // The layout pass never moves or grows a configuration partition, so a block given to one would be
        // lost to its donor and the image would still not fit.
        if (UPDTIsConfigPartition(pInfo[i].part)) {
            Log(LOG_ERR, "%s(%d): negative balance", __func__, __LINE__);
            return -1;
        }
        while (pInfo[i].balance < 0) {
            int donor = -1;
            for (int j = 0; j < nInfo; ++j) {
                if (j != i && !UPDTIsConfigPartition(pInfo[j].part) &&
                    (donor < 0 || pInfo[j].balance > pInfo[donor].balance)) {
                    donor = j;
                }
            }
            if (donor < 0 || pInfo[donor].balance <= 0) {
                Log(LOG_ERR, "%s(%d): negative balance", __func__, __LINE__);
                return -1;
            }
            --pInfo[donor].balance;
            --pInfo[donor].delta;
            ++pInfo[i].balance;
            ++pInfo[i].delta;
        }
    }
    int64_t shift = 0;
    for (int i = 0; i < nInfo; ++i) {
        UPDT_PATCH_INFO &rec = pInfo[i];
        if (UPDTIsConfigPartition(rec.part) || (shift == 0 && rec.delta == 0)) {
            continue;
        }
        rec.fneedupdate = 1;
        rec.start = static_cast<uint32_t>(rec.start + shift * gEraseBlockSize);
        rec.size = static_cast<uint32_t>(rec.size + int64_t{rec.delta} * gEraseBlockSize);
        shift += rec.delta;
    }
    return 0;
}
