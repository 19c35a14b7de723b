// The SMART command family of the model: 1 SAT, 2 SAS, 0 chosen by the disk's driver. No model of this
// system has a family of its own.
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskSmartTypeGet(void)
{
    return 0;
}
