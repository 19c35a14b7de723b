// Makes a device a PV, with 512 KiB of meta-data room. Returns 0 or -1.
#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMPVCreate(const char *szDevice)
{
    using namespace zuvo::storage::detail;
    if (!LvmNamesFit({szDevice})) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    return LvmChange({"/sbin/pvcreate", "-ff", "-y", "--metadatasize", "512K", szDevice}, LvmFailText::Bare, __FILE_NAME__,
                     __LINE__);
}
