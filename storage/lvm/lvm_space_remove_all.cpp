// Removes every VG and PV that lives on the appliance's own disks (internal, eSATA, expansion-unit and USB
// ports), in passes until a pass finds nothing to remove. A pass in which every removal failed ends the work
// with -1, since the next pass would find the same PVs again. Returns 0 or -1.
#include <cstring>
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"
#include "zuvostorage/port.h"

extern "C" int ZUVOLVMSpaceRemoveAll(void)
{
    using zuvo::platform::Log;
    // Each pass that goes on has removed at least one PV; the bound only guards against tools that report
    // removals they did not make.
    for (int pass = 0; pass < 256; ++pass) {
        LVM_PV_SB_LIST *pList = nullptr;
        if (ZUVOLVMPVScan() != 0 || ZUVOLVMPVSBEnum(&pList) < 0) {
            return -1;
        }
        int tried = 0;
        int removed = 0;
        for (LVM_PV_SB_LIST *p = pList; p != nullptr; p = p->pNext) {
            DISK_PORT_TYPE type = ZUVOExternalDiskPortCheck(p->pPV->szPVName);
            if (type < DISK_PORT_TYPE_INTERNAL || type > DISK_PORT_TYPE_USB) {
                continue;
            }
            ++tried;
            if (std::strncmp(p->pPV->szVGPath, "/dev/vg", 7) == 0) {
                ZUVOLVMRemove(p->pPV->szVGPath, nullptr);
            }
            if (ZUVOLVMPVRemove(p->pPV->szPVName) == 0) {
                ++removed;
            }
        }
        ZUVOLVMPVSBListFree(pList);
        if (tried == 0) {
            return 0;
        }
        if (removed == 0) {
            Log(LOG_ERR, "%s:%d Failed to remove %d PV", __FILE_NAME__, __LINE__, tried);
            return -1;
        }
    }
    return -1;
}
