// Writes the boot-loader image into its flash partition: unlock, erase, write and read back, up to three
// times. Returns 0 after a write that read back the same, or -1.
#include <string>
#include <sys/types.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/boot/uboot.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/mtd/mtd.h"

// Rewrites one flash device from a record that FillupPatchInfoWithSpecifiedMTD has completed,
// since that call sets fneedupdate and supplies the device path. Every try starts again at the
// unlock, whichever step failed before it. A -1 doesn't tell a refused record, where the flash is
// untouched, from failed tries, which may leave it erased or partly written; putting the old
// content back is left to the caller.
int UpdMTDWithSpecifiedPatchInfo(const UPDT_PATCH_INFO *pInfo, const char *szDevice)
{
    using zuvo::platform::Log;
    using namespace zuvo::updater::detail;
    constexpr const char *kFunc = "UpdMTDWithSpecifiedPatchInfo";
    if (pInfo == nullptr || szDevice == nullptr || pInfo->fneedupdate == 0 || pInfo->file == nullptr) {
        Log(LOG_ERR, "%s:%d %s(%d): skip updating %s.", __FILE_NAME__, __LINE__, kFunc, __LINE__,
            pInfo != nullptr && pInfo->part != nullptr ? pInfo->part : "(null)");
        return -1;
    }
    std::string image = PatchPath(pInfo->file);
    for (ssize_t i = 0; i < kWriteTries; ++i) {
        if (ZUVOMTDUnlock(szDevice) != 0) {
            Log(LOG_ERR, "%s: unlock [%s] fail", kFunc, szDevice);
            continue;
        }
        // The try number counts from 0, so three tries log as [0/3], [1/3] and [2/3].
        Log(LOG_ERR, "%s:%d(%s) Try to Erase MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, kFunc, szDevice,
            i, kWriteTries);
        if (ZUVOMTDErasePartition(szDevice) != 0) {
            Log(LOG_ERR, "%s: ZUVOMTDErasePartition() fail", kFunc);
            continue;
        }
        Log(LOG_ERR, "%s:%d(%s) Try to Write MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, kFunc, szDevice,
            i, kWriteTries);
        // A failed copy goes back through the erase, so the next try doesn't write over a
        // half-written partition.
        if (UPDTCopyFile(image.c_str(), szDevice, pInfo->datalen, kCopyBlock) != 0) {
            continue;
        }
        Log(LOG_ERR, "%s:%d(%s) Try to Verify MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, kFunc, szDevice,
            i, kWriteTries);
        // Only a matching read-back ends the loop early; a mismatch uses up this try.
        if (UPDTVerifyFile(image.c_str(), szDevice, pInfo->datalen, kVerifyBlock) == 0) {
            Log(LOG_ERR, "%s: Finish updating [%s]", kFunc, pInfo->part);
            return 0;
        }
    }
    Log(LOG_ERR, "%s:%d(%s) Try to Update [%s] %zd counts failed ...", __FILE_NAME__, __LINE__, kFunc, pInfo->part,
        static_cast<ssize_t>(kWriteTries));
    return -1;
}
