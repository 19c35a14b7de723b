// Removes an LV of a VG. Returns 0 or -1.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

// Checks both names before running lvremove without a shell; any non-zero result, including -1 for
// a tool that could not run, counts as failure.
extern "C" int ZUVOLVMLVRemove(const char *szVGPath, const char *szLVName)
{
    using namespace zuvo::storage::detail;
    if (!LvmNamesFit({szVGPath, szLVName})) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    std::string text;
    // -f skips the confirmation prompt; "/dev/vg1" and "lv" become the one argument "/dev/vg1/lv".
    if (LvmRun({"/sbin/lvremove", "-f", std::string(szVGPath) + "/" + szLVName}, &text) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to lvremove %s/%s", __FILE_NAME__, __LINE__, szVGPath, szLVName);
        return -1;
    }
    return 0;
}
