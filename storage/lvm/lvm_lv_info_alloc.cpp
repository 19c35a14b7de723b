// A zeroed LV record; NULL when memory runs out.
#include <cstdlib>

#include "zuvostorage/lvm.h"

extern "C" LVM_LV_INFO *ZUVOLVMLVInfoAlloc(void)
{
    return static_cast<LVM_LV_INFO *>(std::calloc(1, sizeof(LVM_LV_INFO)));
}
