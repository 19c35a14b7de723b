// Puts every partition that was to be written back as the FIS directory described it at the start of the
// run: its offset and size, its content from "b@ckup" (read back and compared once written) and its FIS
// entry. The FIS directory itself goes first: every other restore rewrites its entry there, which a blank
// or half-written directory would refuse. Stops at the first failure. Returns 0 or -1.
#include <cstdio>
#include <strings.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"

namespace {

constexpr const char kFunc[] = "UPDTRollBack";

bool Restore(int i, const UPDT_PATCH_INFO &rec, const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using namespace zuvo;
    using namespace zuvo::updater::detail;
    int idx = GetIdxByName(rec.part, pEntries, nEntries);
    if (idx < 0) {
        platform::Log(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", kFunc, __LINE__, i, rec.part);
        return false;
    }
    const ZUVO_MTD_FIS_ENTRY &entry = pEntries[idx];
    const char *szDevice = SzUPDTGetDeviceByName(rec.part);
    if (szDevice == nullptr) {
        platform::Log(LOG_ERR, "%s(%d): fail to get device path", kFunc, __LINE__);
        return false;
    }
    if (ZUVOMTDModifyPartitionSize(szDevice, entry.flash_base, entry.size) != 0) {
        platform::Log(LOG_ERR, "%s: ZUVOMTDModifyPartitionSize() fail", kFunc);
        return false;
    }
    if (ZUVOMTDUnlock(szDevice) != 0) {
        platform::Log(LOG_ERR, "%s: unlock [%s] fail", kFunc, szDevice);
        return false;
    }
    platform::Log(LOG_ERR, "%s:%d(%s) ZUVOMTDErasePartition(%s)...", __FILE_NAME__, __LINE__, kFunc, szDevice);
    if (ZUVOMTDErasePartition(szDevice) != 0) {
        platform::Log(LOG_ERR, "%s: ZUVOMTDErasePartition() fail", kFunc);
        return false;
    }
    std::string saved = PatchPath(kBackupDir) + "/mtd_" + entry.name;
    std::string cmd = "/bin/dd if=\"" + saved + "\" of=\"" + szDevice + "\" bs=131072";
    platform::Log(LOG_ERR, "%s(%d): command=[%s]", kFunc, __LINE__, cmd.c_str());
    if (RunCommand(kFunc, cmd, {"/bin/dd", "if=" + saved, std::string("of=") + szDevice, "bs=131072"}) != 0) {
        return false;
    }
    // A restore that did not reach the flash as saved is no restore.
    if (UPDTVerifyFile(saved.c_str(), szDevice, entry.size, kVerifyBlock) != 0) {
        platform::Log(LOG_ERR, "%s(%d): [%s] does not read back as saved", kFunc, __LINE__, szDevice);
        return false;
    }
    return RewriteFisEntry(kFunc, entry.name, entry.flash_base, entry.size, entry.data_length);
}

} // namespace

int UPDTRollBack(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using namespace zuvo;
    if (pEntries == nullptr || nEntries <= 0) {
        platform::Log(LOG_ERR, "%s(%d): parameter error ", kFunc, __LINE__);
        return -1;
    }
    int count = 0;
    int directory = -1;
    while (count < gPatchInfoCount && count < UPDT_MAX_PATCH_INFO && gPatchInfo[count].part != nullptr) {
        if (strcasecmp(gPatchInfo[count].part, "FIS Directory") == 0) {
            directory = count;
        }
        ++count;
    }
    std::vector<int> order;
    if (directory >= 0) {
        order.push_back(directory);
    }
    for (int i = 0; i < count; ++i) {
        if (i != directory) {
            order.push_back(i);
        }
    }
    for (int i : order) {
        if (!gPatchInfo[i].fneedupdate) {
            platform::Log(LOG_ERR, "%s: skip recoverying [%s]", kFunc, gPatchInfo[i].part);
            continue;
        }
        if (!Restore(i, gPatchInfo[i], pEntries, nEntries)) {
            return -1;
        }
    }
    return 0;
}
