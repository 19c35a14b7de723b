// The operation slots of chip and unit handles. Slots of operations that are not part of this library yet
// stay empty; every caller tests a slot before it calls it.
#include <cstring>
#include <initializer_list>

#include "storage/ebox/ebox_internal.h"

namespace zuvo::storage::detail {

namespace {

bool ModelIn(const char *unique, std::initializer_list<const char *> models)
{
    for (const char *m : models) {
        if (std::strcmp(unique, m) == 0) {
            return true;
        }
    }
    return false;
}

void KeyOpsFill(EBOX_OPS &ops)
{
    ops.VendorIDGet = ZUVOEBoxVendorIDGet;
    ops.DeviceIDGet = ZUVOEBoxDeviceIDGet;
    ops.DeviceListGet = ZUVOEBoxDeviceListGet;
    ops.ErrorProcessGet = ZUVOEBoxHostInfoErrorProcessGet;
    ops.HasDeviceList = ZUVOEBoxHasDeviceList;
}

}  // namespace

bool EBoxChipOpsFill(EBOX_OPS &ops, const char *szDeviceId, bool firstChip, const char *szUnique)
{
    std::memset(&ops, 0, sizeof(ops));
    bool is3xxx = ZUVOEBox3xxxDeviceMatch(szDeviceId) == 1;
    if (!is3xxx && ZUVOEBox9705DeviceMatch(szDeviceId) != 1) {
        return false;
    }
    // Later chips are driven only on the models that have several.
    if (!firstChip && !(is3xxx ? ModelIn(szUnique, {"KR4712", "KR4712rp", "KB4712"})
                               : ModelIn(szUnique, {"KR4719", "KR4719rp"}))) {
        return true;
    }
    KeyOpsFill(ops);
    ops.UniqueGet = is3xxx ? ZUVOEBox3xxxUniqueGet : ZUVOEBox9705UniqueGet;
    ops.MaxDiskGet = ZUVOEBox3xxxMaxDiskGet;
    ops.Wait = ZUVOEBox3xxxWait;
    ops.Signal = ZUVOEBox3xxxSignal;
    if (firstChip) {
        ops.ModelNumberGet = ZUVOEBox3xxxModelNumberGet;
    }
    return true;
}

void EBoxUnitOpsFill(EBOX_OPS &ops)
{
    std::memset(&ops, 0, sizeof(ops));
    ops.VendorIDGet = ZUVOEBoxVendorIDGet;
    ops.DeviceIDGet = ZUVOEBoxDeviceIDGet;
    ops.HasDeviceList = ZUVOEBoxHasDeviceList;
    ops.IsPowerOn = ZUVOEBoxUnitIsPowerOn;
    ops.UniqueGet = ZUVOEBoxUnitUniqueGet;
    ops.DeviceListGet = ZUVOEBoxUnitDiskPathGet;
    ops.ErrorProcessGet = ZUVOEBoxUnitErrorProcessGet;
    ops.MaxDiskGet = ZUVOEBoxUnitDiskCountGet;
    ops.ModelNumberGet = ZUVOEBoxUnitModelNumberGet;
    ops.Wait = ZUVOEBoxUnitWait;
    ops.Signal = ZUVOEBoxUnitSignal;
}

}  // namespace zuvo::storage::detail
