// Removes a VG and its "/dev" folder. Only "/dev/vg" and a number is taken: the folder is removed with
// "rm -rf", which must never reach beyond it ("/dev/vg1/.." is "/dev"). Returns 0 or -1.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMVGRemove(const char *szVGPath)
{
    using namespace zuvo::storage::detail;
    if (!LvmIsVGPath(szVGPath)) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    std::string text;
    if (LvmRun({"/sbin/vgremove", "-f", szVGPath}, &text) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to vgremove '%s'", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    if (LvmRun({"/bin/rm", "-rf", szVGPath}, &text) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to rm -rf '%s'", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    return 0;
}
