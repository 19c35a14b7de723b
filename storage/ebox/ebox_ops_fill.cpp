// The operation slots of chip and unit handles, by chip family, position in the unit and model. Every caller
// tests a slot before it calls it.
#include <cstring>
#include <initializer_list>

#include "storage/ebox/ebox_internal.h"

namespace zuvo::storage::detail {

namespace {

// Compares whole strings, case included, so "KR4712" does not cover "KR4712rp" and a list must
// name both. unique must not be null, as strcmp reads it.
bool ModelIn(const char *unique, std::initializer_list<const char *> models)
{
    for (const char *m : models) {
        if (std::strcmp(unique, m) == 0) {
            return true;
        }
    }
    return false;
}

// The slots that are the same for both chip families and for every chip position that is driven.
void KeyOpsFill(EBOX_OPS &ops)
{
    ops.VendorIDGet = ZUVOEBoxVendorIDGet;
    ops.DeviceIDGet = ZUVOEBoxDeviceIDGet;
    ops.DeviceListGet = ZUVOEBoxDeviceListGet;
    ops.ErrorProcessGet = ZUVOEBoxHostInfoErrorProcessGet;
    ops.HasDeviceList = ZUVOEBoxHasDeviceList;
}

}  // namespace

// The slots are filled in stages, and an early return leaves the later ones null. Every path for a
// recognised chip compares szUnique with model names, so it must be a valid string.
bool EBoxChipOpsFill(EBOX_OPS &ops, const char *szDeviceId, bool firstChip, const char *szUnique)
{
    // Null means "not available" to the callers, so the slots are cleared before the first return,
    // the false one included.
    std::memset(&ops, 0, sizeof(ops));
    bool is3xxx = ZUVOEBox3xxxDeviceMatch(szDeviceId) == 1;
    // Past this test a chip that is not 3xxx is a 9705, which the else branches below rely on.
    if (!is3xxx && ZUVOEBox9705DeviceMatch(szDeviceId) != 1) {
        return false;
    }
    // Later chips are driven only on the models that have several.
    if (!firstChip && !(is3xxx ? ModelIn(szUnique, {"KR4712", "KR4712rp", "KB4712"})
                               : ModelIn(szUnique, {"KR4719", "KR4719rp"}))) {
        // The chip is recognised but gets no slots: a second chip on a "KR850", for example, adds
        // nothing to the sum in ZUVOEBoxUnitDiskCountGet.
        return true;
    }
    KeyOpsFill(ops);
    ops.UniqueGet = is3xxx ? ZUVOEBox3xxxUniqueGet : ZUVOEBox9705UniqueGet;
    ops.MaxDiskGet = ZUVOEBox3xxxMaxDiskGet;
    // Both families lock through the same pair, which brackets the read and write in
    // EBox3xxxOutputChange and EBox9705RegisterChange.
    ops.Wait = ZUVOEBox3xxxWait;
    ops.Signal = ZUVOEBox3xxxSignal;
    if (is3xxx) {
        ops.GpioValueAdjust = ZUVOEBox3xxxGpioValueAdjust;
        ops.ReadGpio = ZUVOEBox3xxxReadGpio;
        ops.WriteGpio = ZUVOEBox3xxxWriteGpio;
        ops.IsPowerOn = ZUVOEBox3xxxIsPowerOn;
        ops.LedDiskStatusControl = ZUVOEBox3xxxLedDiskStatusControl;
        ops.LedDiskStatusAllControl = ZUVOEBox3xxxLedDiskStatusAllControl;
    } else {
        ops.GpioValueAdjust = ZUVOEBox9705GpioValueAdjust;
        ops.ReadGpio = ZUVOEBox9705ReadGpio;
        ops.WriteGpio = ZUVOEBox9705WriteGpio;
        ops.IsPowerOn = ZUVOEBox9705IsPowerOn;
        ops.LedDiskStatusControl = ZUVOEBox9705LedDiskStatusControl;
        ops.LedDiskStatusAllControl = ZUVOEBox9705LedDiskStatusAllControl;
        // Left null on 3xxx chips, which ZUVOEBoxUnitLedDiskLight passes over without failing.
        ops.LedDiskLight = ZUVOEBox9705LedDiskLight;
    }
    // What the unit as a whole does (power, fans, buttons, supplies) is the first chip's.
    if (!firstChip) {
        return true;
    }
    ops.ModelNumberGet = ZUVOEBox3xxxModelNumberGet;
    if (is3xxx) {
        // The listed models are the 3xxx ones with more than one fan in kEBoxFans: four, or two
        // for KB396. The others have one.
        ops.WhichFanErr = ModelIn(szUnique, {"KR4712", "KR4712rp", "KB4712", "KB396"}) ? ZUVOEBox3xxxWhichFanErr
                                                                                       : ZUVOEBox3xxxIsFanError;
        ops.FanspeedGet = ZUVOEBox3xxxFanspeedGet;
        ops.PowerControl = ZUVOEBox3xxxPowerControl;
        ops.LedRaidReadyControl = ZUVOEBox3xxxLedRaidReadyControl;
        ops.FanControl = ZUVOEBox3xxxFanControl;
        if (ModelIn(szUnique, {"KR4712", "KR4712rp", "KB4712"})) {
            ops.RedundantPowerStatGet = ZUVOEBox3xxxRedandantPowerStatGet;
            ops.PsuBuzzerMute = ZUVOEBox3xxxPsuBuzzerMute;
        }
        // ZUVOEBoxUnitIsSupportPowerBtnDisable answers by whether IsPowerBtnDisabled is filled, so
        // the set and query slots must be filled together.
        if (ModelIn(szUnique, {"KB396", "KB186"})) {
            ops.PowerBtnDisableSet = ZUVOEBox3826PowerBtnDisableSet;
            ops.IsPowerBtnDisabled = ZUVOEBox3826IsPowerbtnDisabled;
            ops.SwitchModeGet = ZUVOEBox3826SwitchModeGet;
        }
        return true;
    }
    ops.WhichFanErr = ZUVOEBox9705WhichFanErr;
    ops.FanspeedGet = ZUVOEBox9705FanspeedGet;
    ops.PowerControl = ZUVOEBox9705PowerControl;
    ops.LedRaidReadyControl = ZUVOEBox9705LedRaidReadyControl;
    ops.FanControl = ZUVOEBox9705FanControl;
    if (ModelIn(szUnique, {"KR4719", "KR4719rp"})) {
        ops.RedundantPowerStatGet = ZUVOEBox9705RedandantPowerStatGet;
        ops.PsuBuzzerMute = ZUVOEBox9705PsuBuzzerMute;
    }
    // Unlike on the 3xxx family, these do not depend on the model.
    ops.PowerBtnDisableSet = ZUVOEBox9705PowerBtnDisableSet;
    ops.IsPowerBtnDisabled = ZUVOEBox9705IsPowerbtnDisabled;
    ops.SwitchModeGet = ZUVOEBox9705SwitchModeGet;
    ops.DeepSleepLedCtl = ZUVOEBox9705DeepSleepLedCtl;
    return true;
}

// A filled slot here does not show that the chip can do the operation: the unit functions look in
// pChain at call time and choose their own result when the chip's slot is null. The chain may
// therefore be filled after this call.
void EBoxUnitOpsFill(EBOX_OPS &ops)
{
    std::memset(&ops, 0, sizeof(ops));
    ops.VendorIDGet = ZUVOEBoxVendorIDGet;
    ops.DeviceIDGet = ZUVOEBoxDeviceIDGet;
    ops.HasDeviceList = ZUVOEBoxHasDeviceList;
    ops.IsPowerOn = ZUVOEBoxUnitIsPowerOn;
    ops.UniqueGet = ZUVOEBoxUnitUniqueGet;
    // Unlike a plain getter this appends, so buf must hold a terminated string on entry.
    ops.DeviceListGet = ZUVOEBoxUnitDiskPathGet;
    ops.ErrorProcessGet = ZUVOEBoxUnitErrorProcessGet;
    ops.MaxDiskGet = ZUVOEBoxUnitDiskCountGet;
    ops.ModelNumberGet = ZUVOEBoxUnitModelNumberGet;
    ops.Wait = ZUVOEBoxUnitWait;
    ops.Signal = ZUVOEBoxUnitSignal;
    ops.GpioValueAdjust = ZUVOEBoxUnitGpioValueAdjust;
    ops.ReadGpio = ZUVOEBoxUnitReadGpio;
    ops.WriteGpio = ZUVOEBoxUnitWriteGpio;
    ops.WhichFanErr = ZUVOEBoxUnitWhichFanErr;
    ops.FanspeedGet = ZUVOEBoxUnitFanspeedGet;
    ops.PowerControl = ZUVOEBoxUnitPowerControl;
    ops.LedRaidReadyControl = ZUVOEBoxUnitLedRaidReadyControl;
    // Bays are counted across the chain: with three bays per chip, bay 4 becomes bay 1 of the
    // second chip.
    ops.LedDiskStatusControl = ZUVOEBoxUnitLedDiskStatusControl;
    ops.LedDiskStatusAllControl = ZUVOEBoxUnitLedDiskStatusAllControl;
    ops.FanControl = ZUVOEBoxUnitFanControl;
    ops.RedundantPowerStatGet = ZUVOEBoxUnitRedundantPowerStatGet;
    ops.PsuBuzzerMute = ZUVOEBoxUnitPsuBuzzerMute;
    ops.PowerBtnDisableSet = ZUVOEBoxUnitPowerBtnDisableSet;
    ops.IsPowerBtnDisabled = ZUVOEBoxUnitIsPowerBtnDisabled;
    // Only unit handles get this slot; EBoxChipOpsFill leaves it null.
    ops.IsSupportPowerBtnDisable = ZUVOEBoxUnitIsSupportPowerBtnDisable;
    ops.SwitchModeGet = ZUVOEBoxUnitSwitchModeGet;
    ops.DeepSleepLedCtl = ZUVOEBoxUnitDeepSleepLedCtl;
    ops.LedDiskLight = ZUVOEBoxUnitLedDiskLight;
}

}  // namespace zuvo::storage::detail
