// Activates one VG, or all for NULL. Returns 0, or -1 when vgchange fails.
#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMVGActivate(const char *szVGPath)
{
    return zuvo::storage::detail::LvmVGChange("-ay", szVGPath, __FILE_NAME__, __LINE__);
}
