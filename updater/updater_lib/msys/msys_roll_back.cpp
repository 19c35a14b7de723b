// Puts every fixed-block partition back from "b@ckup" (each read back and compared once written), first
// restoring the partition layout of pEntries when the run repartitioned the flash. Returns 0 or -1.
#include <syslog.h>

#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/msys/msys.h"
#include "updater/updater_lib/msys/msys_internal.h"
#include "updater/updater_lib/report/report.h"

int UPDTMSysRollBack(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries, int fResize)
{
    using namespace zuvo;
    using namespace zuvo::updater::detail;
    if (pEntries == nullptr || nEntries <= 0) {
        platform::Log(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    if (fResize == 1) {
        uint32_t blocks[UPDT_MSYS_PARTITIONS] = {};
        for (int i = 0; i < UPDT_MSYS_PARTITIONS && i < nEntries; ++i) {
            blocks[i] = static_cast<uint32_t>(BlocksFor(pEntries[i].size, platform::kFixedUnitSize));
        }
        if (UPDTMSysFormat(blocks, UPDT_MSYS_PARTITIONS) != 0) {
            platform::Log(LOG_ERR, "%s(%d): fail to resize", __func__, __LINE__);
            return -1;
        }
    }
    int records = FixedRecordCount();
    for (int i = 0; i < records && i < nEntries; ++i) {
        std::string saved = PatchPath(kBackupDir) + "/mtd_" + pEntries[i].name;
        std::string device = FixedPartitionDevice(i);
        std::string cmd = "/bin/dd if=\"" + saved + "\" of=\"" + device + "\" bs=16384";
        platform::Log(LOG_ERR, "%s(%d): command=[%s]", __func__, __LINE__, cmd.c_str());
        if (RunCommand(__func__, cmd, {"/bin/dd", "if=" + saved, "of=" + device, "bs=16384"}) != 0) {
            return -1;
        }
        // A restore that did not reach the flash as saved is no restore.
        if (UPDTVerifyFile(saved.c_str(), device.c_str(), pEntries[i].size, kVerifyBlock) != 0) {
            platform::Log(LOG_ERR, "%s(%d): [%s] does not read back as saved", __func__, __LINE__, device.c_str());
            return -1;
        }
        UPDTSetProgress('P', 65 + 5 * i);
        platform::Log(LOG_ERR, "%s: Finish updating [%s]", __func__, gPatchInfo[i].part);
    }
    return 0;
}
