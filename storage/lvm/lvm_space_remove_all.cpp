// Removes every VG and PV that lives on the appliance's own disks (internal, eSATA, expansion-unit and USB
// ports), in passes until a pass finds nothing to remove. A pass in which every removal failed ends the work
// with -1, since the next pass would find the same PVs again. Returns 0 or -1.
#include "storage/lvm/lvm_internal.h"
#include "zuvostorage/port.h"

extern "C" int ZUVOLVMSpaceRemoveAll(void)
{
    return zuvo::storage::detail::LvmPVsRemove(
        [](const LVM_PV_SB &pv) {
            DISK_PORT_TYPE type = ZUVOExternalDiskPortCheck(pv.szPVName);
            return type >= DISK_PORT_TYPE_INTERNAL && type <= DISK_PORT_TYPE_USB;
        },
        false);
}
