// Has LVM rescan the devices for PVs. Returns 0 or -1.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMPVScan(void)
{
    using namespace zuvo::storage::detail;
    std::string text;
    int rc = LvmRun({"/sbin/lvm", "pvscan"}, &text);
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to '%s', errno=[%d]", __FILE_NAME__, __LINE__, text.c_str(), rc);
        return -1;
    }
    return 0;
}
