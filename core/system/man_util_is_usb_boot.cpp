#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/system.h"

namespace {

// A value above 0: the kernel loaded its dynamic modules from the USB boot disk.
constexpr const char kDynModuleFlag[] = "/proc/sys/kernel/zuvo_dyn_module";

} // namespace

// 1 when the system booted from its USB boot disk, else 0 (also when the flag cannot be read).
int ZUVOManUtilIsUsbBoot(void)
{
    zuvo::core::UniqueFile fp(zuvo::platform::FOpenKernelFile(kDynModuleFlag, "r"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): failed to open %s", __func__, __LINE__, kDynModuleFlag);
        return 0;
    }
    int value = 0;
    int n = std::fscanf(fp.get(), "%d", &value);
    if (n == EOF) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fgets failed for SZF_SYS_HAS_DYN_MODULE", __FILE_NAME__, __LINE__);
        return 0;
    }
    return n == 1 && value > 0 ? 1 : 0;
}
