// The FIS directory as a flash partition holds it: counted, decoded and turned into patch records.
#include <vector>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_state.h"

int zuvo::fuzz::FisDirectory(const uint8_t *data, size_t size)
{
    std::string device = std::string(kWorkDir) + "/mtd5";
    WriteInput(device, data, size);
    int cb = 0;
    // This first pass has no buffer and only yields the count; cb carries over as the size given
    // to the second pass.
    int count = ZUVOMTDGetPartitionInfo(device.c_str(), nullptr, 0, &cb);
    if (count <= 0) {
        return 0;
    }
    // A global that outlives this input, so it is set to 4096 again on each run that gets this
    // far.
    gEraseBlockSize = 0x1000;
    std::vector<ZUVO_MTD_FIS_ENTRY> entries(static_cast<size_t>(count));
    // A different count on the second pass ends the run before any entry is used.
    if (ZUVOMTDGetPartitionInfo(device.c_str(), entries.data(), cb, &cb) != count) {
        return 0;
    }
    for (const ZUVO_MTD_FIS_ENTRY &entry : entries) {
        // A fresh record per entry keeps values of the previous one out.
        UPDT_PATCH_INFO info{};
        info.part = entry.name;
        info.file = entry.name;
        UPDTFillPatchInfoFromFIS(&info, &entry);
    }
    return 0;
}
