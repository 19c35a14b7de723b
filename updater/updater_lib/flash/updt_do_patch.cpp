// Writes the records of gPatchInfo that are to be written: resizes the partitions first when an image no
// longer fits, then per partition moves it, erases, writes and verifies it (three tries) and rewrites its FIS
// entry. Returns 0 or -1.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/report/report.h"

namespace {

constexpr const char kFunc[] = "UPDTDoPatch";

void ReportWriteProgress()
{
    // An update whose images are all empty has nothing to count; it stays at the start of the write span.
    uint64_t share = gullUPDTBytesToProcess == 0 ? 0 : 40 * gullUPDTBytesProcessed / gullUPDTBytesToProcess;
    UPDTSetProgress('P', 60 + static_cast<int>(share));
}

bool TryOnce(const UPDT_PATCH_INFO &rec, const char *szDevice, ssize_t nTry)
{
    using namespace zuvo;
    using namespace zuvo::updater::detail;
    if (ZUVOMTDUnlock(szDevice) != 0) {
        platform::Log(LOG_ERR, "%s: unlock [%s] fail", kFunc, szDevice);
        return false;
    }
    platform::Log(LOG_ERR, "%s:%d(%s) Try to Erase MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, kFunc,
                  szDevice, nTry, kWriteTries);
    if (ZUVOMTDErasePartition(szDevice) != 0) {
        platform::Log(LOG_ERR, "%s: ZUVOMTDErasePartition() fail", kFunc);
        return false;
    }
    std::string image = PatchPath(rec.file);
    platform::Log(LOG_ERR, "%s:%d(%s) Try to Write MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, kFunc,
                  szDevice, nTry, kWriteTries);
    if (UPDTCopyFile(image.c_str(), szDevice, rec.datalen, kCopyBlock) != 0) {
        return false;
    }
    platform::Log(LOG_ERR, "%s:%d(%s) Try to Verify MTD Partition(%s), [%zd/%d]...", __FILE_NAME__, __LINE__, kFunc,
                  szDevice, nTry, kWriteTries);
    return UPDTVerifyFile(image.c_str(), szDevice, rec.datalen, kVerifyBlock) == 0;
}

} // namespace

int UPDTDoPatch(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using namespace zuvo;
    if (pEntries == nullptr || nEntries <= 0) {
        platform::Log(LOG_ERR, "%s(%d): parameter error ", kFunc, __LINE__);
        return -1;
    }
    int count = 0;
    bool needResize = false;
    while (count < gPatchInfoCount && count < UPDT_MAX_PATCH_INFO && gPatchInfo[count].part != nullptr) {
        needResize |= gPatchInfo[count].balance < 0;
        ++count;
    }
    if (needResize) {
        platform::Log(LOG_ERR, "%s(%d): NEED RESIZE THE PARTITION", kFunc, __LINE__);
        if (ErrUPDTAdjustPartitionSize(gPatchInfo, count) != 0) {
            platform::Log(LOG_ERR, "%s(%d): fail to resize", kFunc, __LINE__);
            return -1;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (gPatchInfo[i].fneedupdate) {
            gullUPDTBytesToProcess += 2 * uint64_t{gPatchInfo[i].datalen};
        }
    }

    uint64_t before = 0; // bytes of the records written before this one, each counted twice
    for (int i = 0; i < count; ++i) {
        const UPDT_PATCH_INFO &rec = gPatchInfo[i];
        if (!rec.fneedupdate) {
            platform::Log(LOG_ERR, "%s: skip updating [%s]", kFunc, rec.part);
            // A partition left as it is may still lack its entry's length (a boot loader written by a run that
            // stopped before rewriting the entry): the entry alone is rewritten.
            int idx = GetIdxByName(rec.part, pEntries, nEntries);
            if (idx >= 0 && pEntries[idx].data_length != rec.datalen &&
                !updater::detail::RewriteFisEntry(kFunc, rec.part, rec.start, rec.size, rec.datalen)) {
                return -1;
            }
            continue;
        }
        const char *szDevice = SzUPDTGetDeviceByName(rec.part);
        if (szDevice == nullptr) {
            platform::Log(LOG_ERR, "%s(%d): fail to get device path", kFunc, __LINE__);
            return -1;
        }
        if (ZUVOMTDModifyPartitionSize(szDevice, rec.start, rec.size) != 0) {
            platform::Log(LOG_ERR, "%s: ZUVOMTDModifyPartitionSize() fail", kFunc);
            return -1;
        }
        bool written = false;
        for (ssize_t nTry = 0; nTry < updater::detail::kWriteTries && !written; ++nTry) {
            gullUPDTBytesProcessed = before;
            ReportWriteProgress();
            written = TryOnce(rec, szDevice, nTry);
        }
        if (!written) {
            platform::Log(LOG_ERR, "%s:%d(%s) Try to Update [%s] %zd counts failed ...", __FILE_NAME__, __LINE__, kFunc,
                          szDevice, static_cast<ssize_t>(updater::detail::kWriteTries));
            return -1;
        }
        before += 2 * uint64_t{rec.datalen};
        if (!updater::detail::RewriteFisEntry(kFunc, rec.part, rec.start, rec.size, rec.datalen)) {
            return -1;
        }
        platform::Log(LOG_ERR, "%s: Finish updating [%s]", kFunc, rec.part);
    }
    return 0;
}
