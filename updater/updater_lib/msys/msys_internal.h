// Shared internals of the fixed-block flash layout.
#pragma once

#include <cstdint>
#include <string>

#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_state.h"

namespace zuvo::updater::detail {

inline constexpr const char kFixedFlashDevice[] = "/dev/mtd0";

inline std::string FixedPartitionDevice(int i)
{
    return "/dev/mtd" + std::to_string(i);
}

// Number of the records of gPatchInfo that the fixed-block layout handles.
inline int FixedRecordCount()
{
    int count = 0;
    while (count < gPatchInfoCount && count < UPDT_MAX_PATCH_INFO && gPatchInfo[count].part != nullptr) {
        ++count;
    }
    return count;
}

} // namespace zuvo::updater::detail
