// The path "/dev/<VG>/<LV>" of the first LV on a PV device. Returns 0, or -1 when the device carries no LV
// (a PV outside any VG, or one whose VG holds no LV on it) or cannot be asked.
#include <cstdio>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMGetLVPath(const char *szDevice, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (szDevice == nullptr || szBuf == nullptr || cbBuf < 1) {
        return -1;
    }
    LvmPvPlace place;
    if (LvmPvPlaceGet(szDevice, &place) != 1 || place.vg.empty() || place.lv.empty()) {
        return -1;
    }
    int n = std::snprintf(szBuf, cbBuf, "/dev/%s/%s", place.vg.c_str(), place.lv.c_str());
    return n > 0 && n < cbBuf ? 0 : -1;
}
