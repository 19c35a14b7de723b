// Removes the PV label of a device. Returns 0 or -1.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

// Runs pvremove without a shell, once the name is known to be non-empty and at most 127
// characters.
extern "C" int ZUVOLVMPVRemove(const char *szDevice)
{
    using namespace zuvo::storage::detail;
    if (!LvmNamesFit({szDevice})) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    std::string text;
    // The doubled f forces removal even from a PV still in a VG.
    if (LvmRun({"/sbin/pvremove", "-ff", "-y", szDevice}, &text) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to pvremove '%s'", __FILE_NAME__, __LINE__, szDevice);
        return -1;
    }
    return 0;
}
