// Completes every record of gPatchInfo from the fixed-block partition at the same position. Returns 0 or -1.
#include <sys/stat.h>
#include <syslog.h>

#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/msys/msys.h"
#include "updater/updater_lib/msys/msys_internal.h"

// Matches record i with entry i, fills the record from the image if there is one and from the
// entry if not, and adds up the blocks the images need. The sum is checked after the loop, so a
// run refused for size has already changed gPatchInfo. UPDTMSysDoPatch later reads the results,
// above all balance and fneedupdate.
int UPDTMSysInitPatchInfo(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using namespace zuvo;
    if (pEntries == nullptr || nEntries <= 0) {
        platform::Log(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    // The global block size is set before the records are filled, so that code reading it during
    // the loop sees the unit of this layout.
    gEraseBlockSize = platform::kFixedUnitSize;
    platform::Log(LOG_ERR, "Available flash units = %d blocks, eraseblock = %d bytes", UPDT_MSYS_UNITS,
                  static_cast<int>(gEraseBlockSize));
    int records = updater::detail::FixedRecordCount();
    uint64_t total = 0;
    // Stops at the shorter of the two tables; records past the last entry are left as they were.
    for (int i = 0; i < records && i < nEntries; ++i) {
        UPDT_PATCH_INFO &rec = gPatchInfo[i];
        const ZUVO_MTD_FIS_ENTRY &entry = pEntries[i];
        struct stat st;
        // Stays 0 for a record without an image, so partitions that are not updated add nothing to
        // the total.
        uint64_t blocks = 0;
        // The null test must come first, as a record may name no file. A failed stat is treated as
        // an absent image, not as an error.
        if (rec.file == nullptr || stat(updater::detail::PatchPath(rec.file).c_str(), &st) != 0) {
            platform::Log(LOG_ERR, "%s(%d): file [%s] not included in the patch package ", __func__, __LINE__,
                          rec.file != nullptr ? rec.file : "");
            UPDTFillPatchInfoFromFIS(&rec, &entry);
        } else {
            blocks = updater::detail::FillPatchInfoFromImage(rec, entry, static_cast<uint64_t>(st.st_size));
        }
        platform::Log(LOG_ERR,
                      "PATCHINFO: partition[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] nblock[%d] "
                      "balance[%d] fneedupdate[%d]",
                      rec.part, rec.file != nullptr ? rec.file : "", rec.start, static_cast<int>(rec.size),
                      static_cast<unsigned long>(rec.datalen), static_cast<int>(blocks), rec.balance, rec.fneedupdate);
        total += blocks;
    }
    // Exactly 967 units, or 15,843,328 bytes, still pass; 968 do not.
    if (total > UPDT_MSYS_UNITS) {
        platform::Log(LOG_ERR, "%s(%d): the binary size exceeds flash size limit(total = %d blocks)", __func__,
                      __LINE__, static_cast<int>(total));
        return -1;
    }
    return 0;
}
