// Adds a device to a VG. Returns 0 or -1.
#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMVGExpand(const char *szVGPath, const char *szDevice)
{
    using namespace zuvo::storage::detail;
    if (!LvmNamesFit({szVGPath, szDevice})) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    return LvmChange({"/sbin/vgextend", szVGPath, szDevice}, LvmFailText::Do, __FILE_NAME__, __LINE__);
}
