// Frees a VG record with its PV list and LV chain; NULL accepted.
#include <cstdlib>

#include "zuvostorage/lvm.h"

extern "C" void ZUVOLVMVGSBFree(LVM_VG_SB *pVG)
{
    if (pVG == nullptr) {
        return;
    }
    ZUVLCSzListFree(pVG->pPVList);
    ZUVOLVMLVInfoFree(pVG->pLVList);
    std::free(pVG);
}
