// Completes every patch record of gPatchInfo from the FIS directory and the update directory, and reads the
// erase size that every block count of the run uses. Returns 0 or -1.
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"

namespace {

constexpr const char kFunc[] = "UPDTInitPatchInfo";

// Completes one record; returns its blocks of new data, or -1.
long CompleteRecord(int i, UPDT_PATCH_INFO &rec, const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using namespace zuvo;
    int idx = GetIdxByName(rec.part, pEntries, nEntries);
    if (idx < 0) {
        platform::Log(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", kFunc, __LINE__, i, rec.part);
        return -1;
    }
    const ZUVO_MTD_FIS_ENTRY &entry = pEntries[idx];
    struct stat st;
    uint64_t blocks = 0;
    if (rec.file == nullptr || stat(updater::detail::PatchPath(rec.file).c_str(), &st) != 0) {
        platform::Log(LOG_ERR, "%s(%d): file [%s] not included in the patch package ", kFunc, __LINE__,
                      rec.file != nullptr ? rec.file : "");
        UPDTFillPatchInfoFromFIS(&rec, &entry);
    } else {
        // The comparison fills the image up to the device's size from its length, so the length must be the
        // image's own before it is made.
        rec.datalen = static_cast<uint32_t>(st.st_size);
        bool unchanged = false;
        if (std::strcmp(rec.file, "RedBoot.msys") == 0 && UPDTIsImageChanged(&rec, 0) <= 0) {
            platform::Log(LOG_ERR, "Skipping %s due to the checksum matches", rec.file);
            UPDTFillPatchInfoFromFIS(&rec, &entry);
            // The flash holds this image and erased cells after it, so the image's length is the data length,
            // whatever the entry says: a run stopped between the boot loader's write and the rewrite of its
            // entry leaves the old length there, which the write step mends without writing the flash again.
            rec.datalen = static_cast<uint32_t>(st.st_size);
            rec.balance = static_cast<int32_t>(rec.size / gEraseBlockSize) -
                          static_cast<int32_t>(updater::detail::BlocksFor(rec.datalen, gEraseBlockSize));
            unchanged = true;
        }
        if (!unchanged) {
            blocks = updater::detail::FillPatchInfoFromImage(rec, entry, static_cast<uint64_t>(st.st_size));
        }
    }
    platform::Log(LOG_ERR,
                  "PATCHINFO: part[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] nblock[%d] "
                  "balance[%d] fneedupdate[%d]",
                  rec.part, rec.file != nullptr ? rec.file : "", rec.start, static_cast<int>(rec.size),
                  static_cast<unsigned long>(rec.datalen), static_cast<int>(blocks), rec.balance, rec.fneedupdate);
    return static_cast<long>(blocks);
}

} // namespace

int UPDTInitPatchInfo(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using namespace zuvo;
    if (pEntries == nullptr || nEntries <= 0) {
        platform::Log(LOG_ERR, "%s(%d): parameter error ", kFunc, __LINE__);
        return -1;
    }
    const char *szFisDevice = SzUPDTGetDeviceByName("FIS Directory");
    mtd_info_user info{};
    if (szFisDevice == nullptr || ZUVOMTDGetDeviceInfo(szFisDevice, &info, sizeof info) != 0) {
        platform::Log(LOG_ERR, "%s(%d): fail to get device info", kFunc, __LINE__);
        return -1;
    }
    gEraseBlockSize = info.erasesize;
    if (gEraseBlockSize == 0) {
        platform::Log(LOG_ERR, "%s(%d): gEraseBlockSize == 0", kFunc, __LINE__);
        return -1;
    }

    uint32_t fisBase = 0, fisSize = 0, bootBase = 0;
    for (int i = 0; i < nEntries; ++i) {
        if (strcasecmp(pEntries[i].name, "FIS Directory") == 0) {
            fisBase = pEntries[i].flash_base;
            fisSize = pEntries[i].size;
        } else if (strcasecmp(pEntries[i].name, "RedBoot") == 0) {
            bootBase = pEntries[i].flash_base;
        }
    }
    if (fisBase <= bootBase || fisSize == 0) {
        platform::Log(LOG_ERR, "%s(%d): ulAddrMtd7 = %lx, ulAddrMtd0 = %lx, ulSizeMtd7 = %lx", kFunc, __LINE__,
                      static_cast<unsigned long>(fisBase), static_cast<unsigned long>(bootBase),
                      static_cast<unsigned long>(fisSize));
        platform::Log(LOG_ERR, "%s(%d): flashsize == 0", kFunc, __LINE__);
        return -1;
    }
    uint32_t flashSize = fisBase + fisSize - bootBase;
    if (flashSize == 0) {
        platform::Log(LOG_ERR, "%s(%d): flashsize == 0", kFunc, __LINE__);
        return -1;
    }
    platform::Log(LOG_ERR, "flashsize = 0x%08X, eraseblock = 0x%08X", flashSize, gEraseBlockSize);

    long total = 0;
    for (int i = 0; i < gPatchInfoCount && i < UPDT_MAX_PATCH_INFO && gPatchInfo[i].part != nullptr; ++i) {
        long blocks = CompleteRecord(i, gPatchInfo[i], pEntries, nEntries);
        if (blocks < 0) {
            return -1;
        }
        total += blocks;
    }
    if (total > static_cast<long>(flashSize / gEraseBlockSize)) {
        platform::Log(LOG_ERR, "%s(%d): the binary size exceeds flash size limit(total = %d)", kFunc, __LINE__,
                      static_cast<int>(total));
        return -1;
    }
    return 0;
}
