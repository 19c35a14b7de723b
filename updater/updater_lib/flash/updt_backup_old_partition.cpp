// Saves every partition of the FIS directory into "<update directory>/b@ckup/mtd_<name>". Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/report/report.h"

int UPDTBackupOldPartition(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using namespace zuvo;
    using namespace zuvo::updater::detail;
    if (pEntries == nullptr || nEntries <= 0 || !PatchDirUsable()) {
        platform::Log(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    std::string backup = PatchPath(kBackupDir);
    std::string shown = "/bin/rm -rf " + backup + "; /bin/mkdir -p " + backup;
    platform::Log(LOG_ERR, "szCmd=[%s]", shown.c_str());
    // As in the shell line, only the folder's creation decides; rm reports nothing for a folder that is not
    // there, and the copies below replace whatever a failed removal left.
    RunCommand(__func__, shown, {"/bin/rm", "-rf", backup});
    if (RunCommand(__func__, shown, {"/bin/mkdir", "-p", backup}) != 0) {
        return -1;
    }
    for (int i = 0; i < nEntries; ++i) {
        const char *szDevice = SzUPDTGetDeviceByName(pEntries[i].name);
        if (szDevice == nullptr) {
            platform::Log(LOG_ERR, "%s(%d): fail to get device path", __func__, __LINE__);
            return -1;
        }
        std::string target = backup + "/mtd_" + pEntries[i].name;
        std::string cmd = std::string("/bin/dd if=\"") + szDevice + "\" of=\"" + target + "\" bs=16384";
        platform::Log(LOG_ERR, "%s(%d): command=[%s]", __func__, __LINE__, cmd.c_str());
        if (RunCommand(__func__, cmd, {"/bin/dd", std::string("if=") + szDevice, "of=" + target, "bs=16384"}) != 0) {
            return -1;
        }
        UPDTSetProgress('P', 30 + 5 * i);
    }
    return 0;
}
