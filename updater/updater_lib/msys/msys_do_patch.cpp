// Writes the records of gPatchInfo to the fixed-block partitions, repartitioning the flash first when an
// image no longer fits (then every partition is written, from the saved copy where the update carries no
// image). Returns 0 or -1.
#include <sys/stat.h>
#include <syslog.h>

#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/msys/msys.h"
#include "updater/updater_lib/msys/msys_internal.h"
#include "updater/updater_lib/report/report.h"

namespace {

// Carries patch records to flash in two stages: a decision on the layout, then one dd per record.
// A negative balance in one record is enough to send the run through Repartition, which settles
// the new sizes and calls UPDTMSysFormat before a byte is written. The write loop then pairs
// record i with partition i, so the order of gPatchInfo must match the order of the devices. Both
// stages share gPatchInfo and work on the records counted by FixedRecordCount.
bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int Repartition(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries, int records)
{
    using namespace zuvo;
    using updater::detail::BlocksFor;
    platform::Log(LOG_ERR, "%s(%d): NEED RE-PARTITION!!", "UPDTMSysDoPatch", __LINE__);
    // In a group update the images must all exist before the layout is touched. Other updates may
    // lack some, and the write loop then falls back to the saved copies.
    if (gIsGroupUpdate) {
        for (int i = 0; i < records; ++i) {
            std::string image = updater::detail::PatchPath(gPatchInfo[i].file);
            if (!Exists(image)) {
                platform::Log(LOG_ERR, "%s(%d): failed to update. [%s] does not exist", "UPDTMSysDoPatch", __LINE__,
                              image.c_str());
                return -1;
            }
        }
    }
    // This has to come before the block counts are worked out, as they are read from the same
    // records.
    if (ErrUPDTAdjustPartitionSize(gPatchInfo, records) != 0) {
        platform::Log(LOG_ERR, "%s(%d): fail to resize", "UPDTMSysDoPatch", __LINE__);
        return -1;
    }
    uint32_t blocks[UPDT_MSYS_PARTITIONS] = {};
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; ++i) {
        // Partitions beyond the records keep their present size: with 6 records and 8 entries,
        // partitions 6 and 7 take theirs from pEntries. A position found in neither gets 0.
        uint32_t size = i < records ? gPatchInfo[i].size : i < nEntries ? pEntries[i].size : 0;
        // The kernel request takes units, not bytes; 49152 bytes become 3 units of 16 KiB.
        blocks[i] = static_cast<uint32_t>(BlocksFor(size, platform::kFixedUnitSize));
    }
    if (UPDTMSysFormat(blocks, UPDT_MSYS_PARTITIONS) != 0) {
        platform::Log(LOG_ERR, "%s(%d): fail to resize", "UPDTMSysDoPatch", __LINE__);
        return -1;
    }
    return 0;
}

} // namespace

int UPDTMSysDoPatch(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries, int *pfRepartitioned)
{
    using namespace zuvo;
    using namespace zuvo::updater::detail;
    if (pEntries == nullptr || nEntries <= 0) {
        platform::Log(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    int records = FixedRecordCount();
    bool needResize = false;
    for (int i = 0; i < records; ++i) {
        needResize |= gPatchInfo[i].balance < 0;
    }
    // A caller that passes in 1 has the records written in full even if no balance is negative
    // now.
    int repartitioned = pfRepartitioned != nullptr ? *pfRepartitioned : 0;
    if (needResize) {
        if (Repartition(pEntries, nEntries, records) != 0) {
            return -1;
        }
        // Set before the first dd, so that when a later write fails the caller still learns that
        // the layout has changed and can ask UPDTMSysRollBack to restore it.
        repartitioned = 1;
        if (pfRepartitioned != nullptr) {
            *pfRepartitioned = 1;
        }
    }
    for (int i = 0; i < records; ++i) {
        const UPDT_PATCH_INFO &rec = gPatchInfo[i];
        // After repartitioning, fneedupdate no longer counts, because the old contents cannot be
        // relied on to lie within the new bounds.
        if (!repartitioned && !rec.fneedupdate) {
            platform::Log(LOG_ERR, "%s: skip updating [%s]", __func__, rec.part);
            continue;
        }
        std::string source = PatchPath(rec.file);
        if (!Exists(source)) {
            // The saved copy is named after the entry, so a record without one has no source to
            // fall back on.
            if (i >= nEntries) {
                platform::Log(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
                return -1;
            }
            source = PatchPath(kBackupDir) + "/mtd_" + pEntries[i].name;
        }
        std::string device = FixedPartitionDevice(i);
        // The text and the argument list describe the same command and must be changed together.
        std::string cmd = "/bin/dd if=\"" + source + "\" of=\"" + device + "\" bs=16384";
        platform::Log(LOG_ERR, "szCmd=[%s]", cmd.c_str());
        if (RunCommand(__func__, cmd, {"/bin/dd", "if=" + source, "of=" + device, "bs=16384"}) != 0) {
            return -1;
        }
        // Record 0 reports 65 and record 7 reports 100; skipped records report nothing.
        UPDTSetProgress('P', 65 + 5 * i);
        platform::Log(LOG_ERR, "%s: Finish updating [%s]", __func__, rec.part);
    }
    return 0;
}
