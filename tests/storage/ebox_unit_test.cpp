/*
 * Checks which operation functions the EBox library puts in a chip's or a unit's EBOX_OPS table,
 * and how a unit's forwarders spread a call over its chain of chips. Most tests describe chips to
 * the sandbox with AddEBoxChip, get handles for them either directly or by enumerating through
 * Units, call an operation, and then compare register values and the recorded GPIO writes. The
 * table test instead turns the 30 slots into a string of letters and compares that with the string
 * expected for the model. Chips must be in place before a Units object is built, because its
 * constructor does the enumeration. Register values carry over from one step to the next within a
 * test, so many expected values depend on the calls above them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/support/ebox_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ebox.h"

using namespace zuvo::test;

namespace {

using Writes = std::vector<unsigned>;

// The trailing slash is part of the path handed to the handle getters; the host number is passed
// to them separately as well.
std::string HostPath(unsigned host)
{
    return "/sys/class/scsi_host/host" + std::to_string(host) + "/";
}

// The slot each operation belongs in, taken from where the named member puts it: several slots share a
// signature, so a function in its neighbour's slot would still compile.
int SlotOf(const void *fn)
{
    // Built once, on the first call. The result maps a function's address to the index of the slot
    // it was assigned to below, so a new operation has to be added both here and in the table of
    // SlotKind; one that is missing here gets -1 and shows up as '?'.
    static const std::map<const void *, int> slots = [] {
        std::map<const void *, int> m;
        // Views the struct as 30 pointers and records the position of each one that is filled.
        // Assigning by member name and reading back by position means the indexes follow the real
        // layout: ReadGpio, for example, is found at 2 because WritePreHook lies between it and
        // GpioValueAdjust.
        auto index = [&m](const EBOX_OPS &o) {
            void *s[30];
            std::memcpy(s, &o, sizeof(s));
            for (int i = 0; i < 30; ++i) {
                if (s[i] != nullptr) {
                    m[s[i]] = i;
                }
            }
        };
        EBOX_OPS o{};
        o.GpioValueAdjust = ZUVOEBox3xxxGpioValueAdjust, o.ReadGpio = ZUVOEBox3xxxReadGpio;
        o.WriteGpio = ZUVOEBox3xxxWriteGpio, o.IsPowerOn = ZUVOEBox3xxxIsPowerOn;
        o.WhichFanErr = ZUVOEBox3xxxWhichFanErr, o.FanspeedGet = ZUVOEBox3xxxFanspeedGet;
        o.UniqueGet = ZUVOEBox3xxxUniqueGet, o.PowerControl = ZUVOEBox3xxxPowerControl;
        o.LedRaidReadyControl = ZUVOEBox3xxxLedRaidReadyControl;
        o.LedDiskStatusControl = ZUVOEBox3xxxLedDiskStatusControl;
        o.LedDiskStatusAllControl = ZUVOEBox3xxxLedDiskStatusAllControl, o.FanControl = ZUVOEBox3xxxFanControl;
        o.RedundantPowerStatGet = ZUVOEBox3xxxRedandantPowerStatGet, o.MaxDiskGet = ZUVOEBox3xxxMaxDiskGet;
        o.ModelNumberGet = ZUVOEBox3xxxModelNumberGet, o.Wait = ZUVOEBox3xxxWait, o.Signal = ZUVOEBox3xxxSignal;
        o.PsuBuzzerMute = ZUVOEBox3xxxPsuBuzzerMute, o.PowerBtnDisableSet = ZUVOEBox3826PowerBtnDisableSet;
        o.IsPowerBtnDisabled = ZUVOEBox3826IsPowerbtnDisabled, o.SwitchModeGet = ZUVOEBox3826SwitchModeGet;
        o.VendorIDGet = ZUVOEBoxVendorIDGet, o.DeviceIDGet = ZUVOEBoxDeviceIDGet;
        o.DeviceListGet = ZUVOEBoxDeviceListGet, o.ErrorProcessGet = ZUVOEBoxHostInfoErrorProcessGet;
        o.HasDeviceList = ZUVOEBoxHasDeviceList;
        index(o);
        // The single-fan check shares the WhichFanErr slot with ZUVOEBox3xxxWhichFanErr, and one
        // struct can hold only one of them, so it needs a pass of its own.
        o = EBOX_OPS{};
        o.WhichFanErr = ZUVOEBox3xxxIsFanError;
        index(o);
        // These assignments go on top of the previous pass, so WhichFanErr is replaced here. The
        // earlier entry stays in the map, since index only adds or updates the functions it finds.
        o.GpioValueAdjust = ZUVOEBox9705GpioValueAdjust, o.ReadGpio = ZUVOEBox9705ReadGpio;
        o.WriteGpio = ZUVOEBox9705WriteGpio, o.IsPowerOn = ZUVOEBox9705IsPowerOn;
        o.WhichFanErr = ZUVOEBox9705WhichFanErr, o.FanspeedGet = ZUVOEBox9705FanspeedGet;
        o.UniqueGet = ZUVOEBox9705UniqueGet, o.PowerControl = ZUVOEBox9705PowerControl;
        o.LedRaidReadyControl = ZUVOEBox9705LedRaidReadyControl;
        o.LedDiskStatusControl = ZUVOEBox9705LedDiskStatusControl;
        o.LedDiskStatusAllControl = ZUVOEBox9705LedDiskStatusAllControl, o.FanControl = ZUVOEBox9705FanControl;
        o.RedundantPowerStatGet = ZUVOEBox9705RedandantPowerStatGet, o.PsuBuzzerMute = ZUVOEBox9705PsuBuzzerMute;
        o.PowerBtnDisableSet = ZUVOEBox9705PowerBtnDisableSet, o.IsPowerBtnDisabled = ZUVOEBox9705IsPowerbtnDisabled;
        o.SwitchModeGet = ZUVOEBox9705SwitchModeGet, o.DeepSleepLedCtl = ZUVOEBox9705DeepSleepLedCtl;
        o.LedDiskLight = ZUVOEBox9705LedDiskLight;
        index(o);
        o = EBOX_OPS{};
        o.GpioValueAdjust = ZUVOEBoxUnitGpioValueAdjust, o.ReadGpio = ZUVOEBoxUnitReadGpio;
        o.WriteGpio = ZUVOEBoxUnitWriteGpio, o.IsPowerOn = ZUVOEBoxUnitIsPowerOn;
        o.WhichFanErr = ZUVOEBoxUnitWhichFanErr, o.FanspeedGet = ZUVOEBoxUnitFanspeedGet;
        o.UniqueGet = ZUVOEBoxUnitUniqueGet, o.PowerControl = ZUVOEBoxUnitPowerControl;
        o.LedRaidReadyControl = ZUVOEBoxUnitLedRaidReadyControl;
        o.LedDiskStatusControl = ZUVOEBoxUnitLedDiskStatusControl;
        o.LedDiskStatusAllControl = ZUVOEBoxUnitLedDiskStatusAllControl, o.FanControl = ZUVOEBoxUnitFanControl;
        // Here the member and function names differ: the unit's DeviceListGet slot holds
        // ZUVOEBoxUnitDiskPathGet, and MaxDiskGet on the next line holds ZUVOEBoxUnitDiskCountGet.
        o.RedundantPowerStatGet = ZUVOEBoxUnitRedundantPowerStatGet, o.DeviceListGet = ZUVOEBoxUnitDiskPathGet;
        o.ErrorProcessGet = ZUVOEBoxUnitErrorProcessGet, o.MaxDiskGet = ZUVOEBoxUnitDiskCountGet;
        o.ModelNumberGet = ZUVOEBoxUnitModelNumberGet, o.Wait = ZUVOEBoxUnitWait, o.Signal = ZUVOEBoxUnitSignal;
        o.PsuBuzzerMute = ZUVOEBoxUnitPsuBuzzerMute, o.PowerBtnDisableSet = ZUVOEBoxUnitPowerBtnDisableSet;
        o.IsPowerBtnDisabled = ZUVOEBoxUnitIsPowerBtnDisabled;
        o.IsSupportPowerBtnDisable = ZUVOEBoxUnitIsSupportPowerBtnDisable;
        o.SwitchModeGet = ZUVOEBoxUnitSwitchModeGet, o.DeepSleepLedCtl = ZUVOEBoxUnitDeepSleepLedCtl;
        o.LedDiskLight = ZUVOEBoxUnitLedDiskLight;
        index(o);
        return m;
    }();
    auto it = slots.find(fn);
    return it == slots.end() ? -1 : it->second;
}

// What fills slot i, one letter: '3' a 3xxx operation, '6' a 3826 one, '9' a 9705 one, 'f' the single-fan
// check, 'k' a key getter, 'u' a unit operation, '-' nothing, '?' anything else or an operation of another slot.
char SlotKind(const void *fn, int i)
{
    // Says only which group a function belongs to, whatever slot it is in. The position is checked
    // separately at the end through SlotOf, so a function known to just one of the two tables
    // still gives '?'.
    static const std::map<const void *, char> kinds = [] {
        std::map<const void *, char> m;
        auto add = [&m](char kind, std::initializer_list<const void *> fns) {
            for (const void *f : fns) {
                m[f] = kind;
            }
        };
        add('3', {(void *)ZUVOEBox3xxxGpioValueAdjust, (void *)ZUVOEBox3xxxReadGpio, (void *)ZUVOEBox3xxxWriteGpio,
                  (void *)ZUVOEBox3xxxIsPowerOn, (void *)ZUVOEBox3xxxWhichFanErr, (void *)ZUVOEBox3xxxFanspeedGet,
                  (void *)ZUVOEBox3xxxUniqueGet, (void *)ZUVOEBox3xxxPowerControl,
                  (void *)ZUVOEBox3xxxLedRaidReadyControl, (void *)ZUVOEBox3xxxLedDiskStatusControl,
                  (void *)ZUVOEBox3xxxLedDiskStatusAllControl, (void *)ZUVOEBox3xxxFanControl,
                  (void *)ZUVOEBox3xxxRedandantPowerStatGet, (void *)ZUVOEBox3xxxMaxDiskGet,
                  (void *)ZUVOEBox3xxxModelNumberGet, (void *)ZUVOEBox3xxxWait, (void *)ZUVOEBox3xxxSignal,
                  (void *)ZUVOEBox3xxxPsuBuzzerMute});
        add('f', {(void *)ZUVOEBox3xxxIsFanError});
        add('6', {(void *)ZUVOEBox3826PowerBtnDisableSet, (void *)ZUVOEBox3826IsPowerbtnDisabled,
                  (void *)ZUVOEBox3826SwitchModeGet});
        add('9', {(void *)ZUVOEBox9705GpioValueAdjust, (void *)ZUVOEBox9705ReadGpio, (void *)ZUVOEBox9705WriteGpio,
                  (void *)ZUVOEBox9705IsPowerOn, (void *)ZUVOEBox9705WhichFanErr, (void *)ZUVOEBox9705FanspeedGet,
                  (void *)ZUVOEBox9705UniqueGet, (void *)ZUVOEBox9705PowerControl,
                  (void *)ZUVOEBox9705LedRaidReadyControl, (void *)ZUVOEBox9705LedDiskStatusControl,
                  (void *)ZUVOEBox9705LedDiskStatusAllControl, (void *)ZUVOEBox9705FanControl,
                  (void *)ZUVOEBox9705RedandantPowerStatGet, (void *)ZUVOEBox9705PsuBuzzerMute,
                  (void *)ZUVOEBox9705PowerBtnDisableSet, (void *)ZUVOEBox9705IsPowerbtnDisabled,
                  (void *)ZUVOEBox9705SwitchModeGet, (void *)ZUVOEBox9705DeepSleepLedCtl,
                  (void *)ZUVOEBox9705LedDiskLight});
        add('k', {(void *)ZUVOEBoxVendorIDGet, (void *)ZUVOEBoxDeviceIDGet, (void *)ZUVOEBoxDeviceListGet,
                  (void *)ZUVOEBoxHostInfoErrorProcessGet, (void *)ZUVOEBoxHasDeviceList});
        add('u', {(void *)ZUVOEBoxUnitGpioValueAdjust, (void *)ZUVOEBoxUnitReadGpio, (void *)ZUVOEBoxUnitWriteGpio,
                  (void *)ZUVOEBoxUnitIsPowerOn, (void *)ZUVOEBoxUnitWhichFanErr, (void *)ZUVOEBoxUnitFanspeedGet, (void *)ZUVOEBoxUnitUniqueGet,
                  (void *)ZUVOEBoxUnitPowerControl, (void *)ZUVOEBoxUnitLedRaidReadyControl,
                  (void *)ZUVOEBoxUnitLedDiskStatusControl, (void *)ZUVOEBoxUnitLedDiskStatusAllControl,
                  (void *)ZUVOEBoxUnitFanControl, (void *)ZUVOEBoxUnitRedundantPowerStatGet,
                  (void *)ZUVOEBoxUnitDiskPathGet, (void *)ZUVOEBoxUnitErrorProcessGet,
                  (void *)ZUVOEBoxUnitDiskCountGet, (void *)ZUVOEBoxUnitModelNumberGet, (void *)ZUVOEBoxUnitWait,
                  (void *)ZUVOEBoxUnitSignal, (void *)ZUVOEBoxUnitPsuBuzzerMute,
                  (void *)ZUVOEBoxUnitPowerBtnDisableSet, (void *)ZUVOEBoxUnitIsPowerBtnDisabled,
                  (void *)ZUVOEBoxUnitIsSupportPowerBtnDisable, (void *)ZUVOEBoxUnitSwitchModeGet,
                  (void *)ZUVOEBoxUnitDeepSleepLedCtl, (void *)ZUVOEBoxUnitLedDiskLight});
        return m;
    }();
    // Tested before the lookup, because an empty slot is a normal result with its own letter and
    // must not be reported as '?'.
    if (fn == nullptr) {
        return '-';
    }
    auto it = kinds.find(fn);
    // The condition covers both tests, as || binds tighter than ?:. A 9705 ReadGpio found in slot
    // 3 would be in kinds, but SlotOf gives 2 for it, so the result is '?' and not '9'.
    return it == kinds.end() || SlotOf(fn) != i ? '?' : it->second;
}

// The slots in their order, as kinds, in groups of ten.
std::string SlotKinds(const EBOX_OPS &ops)
{
    // Stops the build if a member is added or removed. The copy below and the one in SlotOf both
    // assume exactly 30 pointers, and every expected string in the table test would have to change
    // too.
    static_assert(sizeof(EBOX_OPS) == 30 * sizeof(void *));
    void *slots[30];
    std::memcpy(slots, &ops, sizeof(slots));
    std::string kinds;
    for (int i = 0; i < 30; ++i) {
        kinds += SlotKind(slots[i], i);
        // A space follows slots 9 and 19 but not 29, which gives 32 characters: 30 letters and two
        // separators.
        if (i % 10 == 9 && i < 29) {
            kinds += ' ';
        }
    }
    return kinds;
}

// Pins the whole table for combinations of chip family, model and EMID. Each string is compared in
// full, so an operation that is missing, extra or misplaced fails, and the letter's position tells
// which slot is wrong.
TEST(EBoxOps, SlotsFollowFamilyPositionAndModel)
{
    // Slots 0-9: GpioValueAdjust WritePreHook ReadGpio WriteGpio IsPowerOn WhichFanErr FanspeedGet UniqueGet
    // PowerControl LedRaidReadyControl; 10-19: LedDiskStatusControl LedDiskStatusAllControl FanControl
    // VendorIDGet DeviceIDGet RedundantPowerStatGet DeviceListGet ErrorProcessGet HasDeviceList MaxDiskGet;
    // 20-29: ModelNumberGet Wait Signal PsuBuzzerMute PowerBtnDisableSet IsPowerBtnDisabled
    // IsSupportPowerBtnDisable SwitchModeGet DeepSleepLedCtl LedDiskLight.
    const std::string none = "---------- ---------- ----------";
    // Reading the strings: the 'f' at slot 5 is the single-fan check in WhichFanErr. The
    // button3xxx string differs from this one only by '6' in slots 24, 25 and 27, and twelve3xxx
    // by a '3' in slots 5, 15 and 23.
    const std::string plain3xxx = "3-333f3333 333kk-kkk3 333-------";
    const std::string button3xxx = "3-333f3333 333kk-kkk3 333-66-6--";
    const std::string twelve3xxx = "3-33333333 333kk3kkk3 3333------";
    // A chip with a nonzero EMID keeps the GPIO access, the disk LEDs and the key getters, but has
    // no fan, power or model number operations. The later9705 string follows the same pattern and
    // adds LedDiskLight in slot 29.
    const std::string later3xxx = "3-333--3-- 33-kk-kkk3 -33-------";
    // A 9705 chip still uses 3xxx functions in slots 19 to 22: MaxDiskGet, ModelNumberGet, Wait
    // and Signal.
    const std::string first9705 = "9-99999999 999kk-kkk3 333-99-999";
    const std::string twelve9705 = "9-99999999 999kk9kkk3 333999-999";
    const std::string later9705 = "9-999--9-- 99-kk-kkk3 -33------9";
    struct Case {
        const char *deviceId;
        const char *unique;
        const char *emid;
        std::string slots;
    } cases[] = {
        {"3726", "KB3", "0", plain3xxx},           {"3726", "KB390", "0", plain3xxx},
        {"3826", "KB396", "0", "3-33333333 333kk-kkk3 333-66-6--"},
        {"3826", "KB186", "0", button3xxx},        {"3726", "KR8", "0", plain3xxx},
        {"3726", "KR850", "0", plain3xxx},         {"3726", "KB4712", "0", twelve3xxx},
        {"3726", "KR4712", "0", twelve3xxx},       {"3726", "KR4712rp", "0", twelve3xxx},
        {"3726", "KB999", "0", plain3xxx},         {"9705", "KR856", "0", first9705},
        {"9705", "KR4719", "0", twelve9705},       {"9705", "KR4719rp", "0", twelve9705},
        {"3726", "KB4712", "1", later3xxx},        {"3726", "KR4712", "2", later3xxx},
        {"3726", "KR4712rp", "1", later3xxx},      {"3826", "KB396", "1", none},
        {"3726", "KR850", "1", none},              {"3726", "KR4719", "1", none},
        {"9705", "KR4719", "1", later9705},        {"9705", "KR4719rp", "2", later9705},
        {"9705", "KR856", "1", none},              {"9705", "KR4712", "1", none},
    };
    // Every case describes a new chip at the same host 3, so the handle read next belongs to this
    // case only.
    for (const Case &c : cases) {
        EBoxChip chip;
        chip.deviceId = c.deviceId;
        chip.unique = c.unique;
        chip.emid = c.emid;
        AddEBoxChip(3, chip);
        EBOX_HANDLE h{};
        // A result of 1 is expected even where the string is none: the handle is obtained, but a
        // model that has no later chips in this family gets an empty table. KR4719 with EMID 1
        // gets operations as a 9705 and none as a 3726.
        ASSERT_EQ(ZUVOEBoxHandleGet(HostPath(3).c_str(), &h, 3), 1) << c.unique << " " << c.emid;
        EXPECT_EQ(SlotKinds(h.ops), c.slots) << c.deviceId << " " << c.unique << " EMID " << c.emid;
    }
    EBoxChip other;
    other.deviceId = "5744";
    AddEBoxChip(3, other);
    EBOX_HANDLE h{};
    EXPECT_EQ(ZUVOEBoxHandleGet(HostPath(3).c_str(), &h, 3), 0) << "a chip family this system does not drive";

    // The unit's table does not depend on the chip family; the choice between families is made in
    // the chips behind it.
    for (const char *deviceId : {"3726", "9705"}) {
        EBoxChip chip;
        chip.deviceId = deviceId;
        AddEBoxChip(4, chip);
        EBOX_HANDLE unit{};
        ASSERT_EQ(ZUVOEBoxUnitHandleGet(HostPath(4).c_str(), &unit, 4), 1);
        // Slot 1 stays empty, and slots 13, 14 and 18 hold the plain key getters VendorIDGet,
        // DeviceIDGet and HasDeviceList. The rest are unit forwarders, including the device list
        // and error process slots that hold key getters on a single chip.
        EXPECT_EQ(SlotKinds(unit.ops), "u-uuuuuuuu uuukkuuuku uuuuuuuuuu") << deviceId;
        // The unit handle is a local variable, but its chain of chips has to be released
        // explicitly.
        ZUVOEBoxChipChainFree(unit.pChain);
    }
}


// The units of the sandbox appliance, merged as callers see them.
struct Units {
    EBOX_HOST_INFO *list = nullptr;
    // Takes a snapshot: add chips before constructing this. EXPECT does not stop the test, so
    // after a failed enumeration the list may still be null.
    Units()
    {
        EXPECT_GE(ZUVOEBoxHostInfoEnum(&list), 1);
    }
    // Frees the whole list, so pointers returned by Unit must not be used once this object is
    // gone.
    ~Units()
    {
        ZUVOEBoxHostInfoListFree(list);
    }
    EBOX_HANDLE *Unit(unsigned host)
    {
        for (EBOX_HOST_INFO *u = list; u != nullptr; u = u->pNext) {
            if (u->host == host) {
                return &u->handle;
            }
        }
        // Records a failure and still returns null, so callers check the pointer with ASSERT
        // before using it.
        ADD_FAILURE() << "no unit at host " << host;
        return nullptr;
    }
};

// A unit of three chips at hosts first, first + 1 and first + 2 (EMID 0, 1, 2), three bays each.
void ThreeChipUnit(unsigned first, const std::string &unique, const std::string &deviceId, char disk)
{
    // The device name is counted across the chips: with disk 'c' the first chip has sdc to sde,
    // the second sdf to sdh and the third sdi to sdk. The start letter must leave room for nine
    // letters.
    for (unsigned i = 0; i < 3; ++i) {
        EBoxChip c;
        c.unique = unique;
        c.deviceId = deviceId;
        c.emid = std::to_string(i);
        // All three chips get the same SATA host, named after the first chip's host. Other units
        // in these tests are given a different one, which keeps them apart.
        c.sataHost = "ata" + std::to_string(first);
        // Empties the list first so that it holds just the three names built below, whatever the
        // chip started with.
        c.devices.clear();
        for (int d = 0; d < 3; ++d) {
            c.devices += std::string(c.devices.empty() ? "" : ",") + "/dev/sd" + static_cast<char>(disk + 3 * i + d);
        }
        AddEBoxChip(first + i, c);
    }
}

// The first chip here offers none of the operations being forwarded, so each forwarder falls back
// to its own value. The fallbacks differ: GpioValueAdjust hands its argument back, the LED calls
// DeepSleepLedCtl and LedDiskLight report 1, and several queries report -1.
TEST(EBoxUnit, AnUnfilledFirstChipGivesEveryForwardersDefault)
{
    AddEBoxChip(3, EBoxChip{});
    EBOX_HANDLE unit{};
    ASSERT_EQ(ZUVOEBoxUnitHandleGet(HostPath(3).c_str(), &unit, 3), 1);
    ASSERT_NE(unit.pChain, nullptr);
    // Both start at 9, a value no fallback stores, so the check after the loop can tell that a
    // failed ReadGpio left value alone.
    unsigned value = 9;
    int stat = 9;
    // The calls run while this array is being initialised, in the order listed, so all of them are
    // over before the first comparison.
    struct Case {
        const char *what;
        int got;
        int want;
    } cases[] = {
        {"GpioValueAdjust", ZUVOEBoxUnitGpioValueAdjust(&unit, 17), 17},
        {"ReadGpio", ZUVOEBoxUnitReadGpio(&unit, 4, &value), 0},
        {"WriteGpio", ZUVOEBoxUnitWriteGpio(&unit, 0x40), 0},
        {"IsPowerOn", ZUVOEBoxUnitIsPowerOn(&unit, nullptr), -1},
        {"WhichFanErr", ZUVOEBoxUnitWhichFanErr(&unit, nullptr), -1},
        {"FanspeedGet", ZUVOEBoxUnitFanspeedGet(&unit), 1},
        {"PowerControl", ZUVOEBoxUnitPowerControl(&unit, 1), 0},
        {"LedRaidReadyControl", ZUVOEBoxUnitLedRaidReadyControl(&unit, 1), 0},
        {"FanControl", ZUVOEBoxUnitFanControl(&unit, 3), 0},
        {"ModelNumberGet", ZUVOEBoxUnitModelNumberGet(&unit), -1},
        {"RedundantPowerStatGet", ZUVOEBoxUnitRedundantPowerStatGet(&unit, &stat), 0},
        {"PsuBuzzerMute", ZUVOEBoxUnitPsuBuzzerMute(&unit), -1},
        {"PowerBtnDisableSet", ZUVOEBoxUnitPowerBtnDisableSet(&unit, 1), 0},
        {"IsPowerBtnDisabled", ZUVOEBoxUnitIsPowerBtnDisabled(&unit), 0},
        {"IsSupportPowerBtnDisable", ZUVOEBoxUnitIsSupportPowerBtnDisable(&unit), 0},
        {"SwitchModeGet", ZUVOEBoxUnitSwitchModeGet(&unit), -1},
        {"DeepSleepLedCtl", ZUVOEBoxUnitDeepSleepLedCtl(&unit, 1), 1},
        {"LedDiskLight", ZUVOEBoxUnitLedDiskLight(&unit, 1), 1},
        {"LedDiskStatusAllControl", ZUVOEBoxUnitLedDiskStatusAllControl(&unit, 4), 0},
        {"LedDiskStatusControl", ZUVOEBoxUnitLedDiskStatusControl(&unit, 4, 0), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    EXPECT_STREQ(ZUVOEBoxUnitUniqueGet(&unit), "Unknown");
    EXPECT_EQ(value, 9u);
    // Covers all the calls above together: none of the fallbacks may reach the chip's GPIO.
    EXPECT_TRUE(EBoxGpioWrites(3).empty());

    EBOX_HANDLE *chain = unit.pChain;
    // Detaches the chain to try a unit with no chip at all. Both results change: an unfilled chip
    // gives 0, a missing one gives -1. The pointer is kept in chain and put back below, or there
    // would be nothing to free.
    unit.pChain = nullptr;
    EXPECT_EQ(ZUVOEBoxUnitRedundantPowerStatGet(&unit, &stat), -1) << "no chip";
    EXPECT_EQ(ZUVOEBoxUnitIsSupportPowerBtnDisable(&unit), -1) << "no chip";
    unit.pChain = chain;
    ZUVOEBoxChipChainFree(unit.pChain);
}

// Two kinds of report are checked: most of these forwarders set an error code, while PsuBuzzerMute
// and RedundantPowerStatGet write a log line.
TEST(EBoxUnit, ANullUnitIsABadArgument)
{
    struct Case {
        const char *what;
        // A function pointer and not a result, so that each call happens inside the loop, after
        // the log and the error code have been reset. Otherwise one case could pass on what an
        // earlier one left behind.
        int (*op)();
        int want;
        int code;  // -1: logs "Wrong parameter" instead
    } cases[] = {
        {"PowerBtnDisableSet", [] { return ZUVOEBoxUnitPowerBtnDisableSet(nullptr, 1); }, 0, 0x0D00},
        {"IsPowerBtnDisabled", [] { return ZUVOEBoxUnitIsPowerBtnDisabled(nullptr); }, 0, 0x0D00},
        {"SwitchModeGet", [] { return ZUVOEBoxUnitSwitchModeGet(nullptr); }, -1, 0x0D00},
        {"DeepSleepLedCtl", [] { return ZUVOEBoxUnitDeepSleepLedCtl(nullptr, 1); }, 0, 0x0D00},
        {"IsSupportPowerBtnDisable", [] { return ZUVOEBoxUnitIsSupportPowerBtnDisable(nullptr); }, -1, 0x0D00},
        {"LedDiskLight", [] { return ZUVOEBoxUnitLedDiskLight(nullptr, 1); }, 0, 0x0D00},
        {"PsuBuzzerMute", [] { return ZUVOEBoxUnitPsuBuzzerMute(nullptr); }, -1, -1},
        {"RedundantPowerStatGet", [] { return ZUVOEBoxUnitRedundantPowerStatGet(nullptr, nullptr); }, -1, -1},
    };
    for (const Case &c : cases) {
        ClearSyslog();
        ZUVLCErrSet(0);
        EXPECT_EQ(c.op(), c.want) << c.what;
        if (c.code < 0) {
            EXPECT_TRUE(SyslogContains(" Wrong parameter")) << c.what;
        } else {
            EXPECT_EQ(ZUVLCErrGet(), c.code) << c.what;
        }
    }
}

// Bays are counted from 0 over the chain, three to a chip. Bay 4 passes the first chip's three and
// becomes bay 1 of the second, so host 4 shows bit 1, which is 0x2; bay 8 becomes bay 2 of the
// third chip, 0x4. Bay 9 is past the last chip and returns 0 without a write.
TEST(EBoxUnit, BaysAreNumberedOverTheChipsOfATwelveBayUnit)
{
    ThreeChipUnit(3, "KR4712rp", "3726", 'c');
    Units units;
    EBOX_HANDLE *unit = units.Unit(3);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->ops.MaxDiskGet(unit), 9);
    struct Case {
        unsigned bay;
        int result;
        unsigned host;  // the chip that lights it, 0 for none
        unsigned out;
    } cases[] = {{0, 1, 3, 0x1}, {3, 1, 4, 0x1}, {4, 1, 4, 0x2}, {8, 1, 5, 0x4}, {9, 0, 0, 0}, {100, 0, 0, 0}};
    for (const Case &c : cases) {
        for (unsigned host = 3; host <= 5; ++host) {
            // Describes the three chips afresh for every bay, so outputs and recorded writes start
            // empty and each check sees one call only. The unit handle from the enumeration above
            // stays in use; model, EMID and SATA host therefore match the original chips.
            AddEBoxChip(host, [&] {
                EBoxChip chip;
                chip.unique = "KR4712rp";
                chip.deviceId = "3726";
                chip.emid = std::to_string(host - 3);
                chip.sataHost = "ata3";
                return chip;
            }());
        }
        EXPECT_EQ(unit->ops.LedDiskStatusControl(unit, 4, c.bay), c.result) << c.bay;
        for (unsigned host = 3; host <= 5; ++host) {
            EXPECT_EQ(EBoxChipValue(host, "out"), host == c.host ? c.out : 0u) << "bay " << c.bay << " host " << host;
            // A later chip of a 12-bay unit shows its outputs in register 6.
            Writes want;
            if (host == c.host) {
                // Order matters in this comparison. The last write carries the output bits
                // themselves, and the first one differs between the first chip and the later ones.
                // Chips that were not addressed must have no writes at all.
                want = {host == 3 ? 0x180u : 0x300u, 0x200, 0x280, c.out};
            }
            EXPECT_EQ(EBoxGpioWrites(host), want) << "bay " << c.bay << " host " << host;
        }
    }
    // The last pass of the loop used bay 100, which lights nothing, so the outputs are still 0
    // here. Each chip then shows 0x1F, five bits, although only three of its bays are numbered in
    // the unit.
    EXPECT_EQ(unit->ops.LedDiskStatusAllControl(unit, 4), 1);
    for (unsigned host = 3; host <= 5; ++host) {
        EXPECT_EQ(EBoxChipValue(host, "out"), 0x1Fu) << host;
    }
    EXPECT_EQ(unit->ops.FanControl(unit, 3), 1);
    // FanControl adds 0x400 to the 0x1F already there, so the LED bits must survive the fan
    // change.
    EXPECT_EQ(EBoxChipValue(3, "out"), 0x41Fu) << "the unit's fans are the first chip's";
    EXPECT_EQ(EBoxChipValue(4, "out"), 0x1Fu);
}

// With an unknown model the number of bays per chip is not known, so even bay 0 is refused and the
// disk count is -1. The chip itself still has its LED operations, as the table test shows for
// KB999.
TEST(EBoxUnit, AChipOfUnknownModelEndsTheBayWalk)
{
    EBoxChip c;
    c.unique = "KB999";
    c.deviceId = "3726";
    AddEBoxChip(3, c);
    Units units;
    EBOX_HANDLE *unit = units.Unit(3);
    ASSERT_NE(unit, nullptr);
    for (unsigned bay : {0u, 6u, 40u}) {
        EXPECT_EQ(ZUVOEBoxUnitLedDiskStatusControl(unit, 4, bay), 0) << bay;
    }
    EXPECT_TRUE(EBoxGpioWrites(3).empty());
    EXPECT_EQ(EBoxChipValue(3, "power"), 1u);
    EXPECT_EQ(ZUVOEBoxUnitDiskCountGet(unit), -1);
}

// Chips of a hand-built chain whose LED slot takes any bay it is given, so that only the unit's walk decides.
const char *UnknownModel(EBOX_HANDLE *)
{
    return "Unknown";
}
const char *TwelveBayModel(EBOX_HANDLE *)
{
    return "Quintara-KR4712";
}
// Holds each chip reached and the bay number as that chip sees it, after the walk has subtracted
// the bays before it. It is shared by the whole test, so it is cleared before each group of calls.
std::vector<std::pair<EBOX_HANDLE *, unsigned>> g_ledCalls;
int LedRecorded(EBOX_HANDLE *chip, int, unsigned bay)
{
    g_ledCalls.emplace_back(chip, bay);
    return 1;
}

// Uses handles on the stack, linked by hand, with no sandbox chips. The same pChain member points
// from the unit to its first chip and from one chip to the next, and nothing here is to be freed.
TEST(EBoxUnit, AChipOfUnknownModelTakesNoBaysOfTheChipsAfterIt)
{
    EBOX_HANDLE second{}, first{}, unit{};
    first.ops.UniqueGet = UnknownModel;
    first.ops.LedDiskStatusControl = LedRecorded;
    first.pChain = &second;
    second.ops.UniqueGet = TwelveBayModel;
    second.ops.LedDiskStatusControl = LedRecorded;
    unit.pChain = &first;
    // The LED function would accept any bay, so a 0 with no recorded call shows that the walk
    // stopped at the first chip and did not pass the bay on to the known chip behind it.
    for (unsigned bay : {0u, 1u, 6u, 40u}) {
        g_ledCalls.clear();
        EXPECT_EQ(ZUVOEBoxUnitLedDiskStatusControl(&unit, 4, bay), 0) << bay;
        EXPECT_TRUE(g_ledCalls.empty()) << bay;
    }
    // The same chips the other way round: the known chip's bays are placed, the rest are not.
    unit.pChain = &second;
    second.pChain = &first;
    // Without this the two chips would point at each other and the chain would have no end.
    first.pChain = nullptr;
    g_ledCalls.clear();
    EXPECT_EQ(ZUVOEBoxUnitLedDiskStatusControl(&unit, 4, 2), 1);
    EXPECT_EQ(ZUVOEBoxUnitLedDiskStatusControl(&unit, 4, 3), 0);
    // One call is recorded for the two requests: bay 2 is the last of the known chip's three, and
    // bay 3 would fall to the unknown one.
    EXPECT_EQ(g_ledCalls, (std::vector<std::pair<EBOX_HANDLE *, unsigned>>{{&second, 2}}));
}

// Compares two ways of walking the chain. LedDiskLight stops at the first chip that fails, while
// LedDiskStatusAllControl carries on and returns the result of the last chip. The register values
// build up from step to step, so the order of the calls cannot be changed.
TEST(EBoxUnit, DiskLightsWalkEveryChipOfA9705Unit)
{
    ThreeChipUnit(3, "KR4719", "9705", 'c');
    Units units;
    EBOX_HANDLE *unit = units.Unit(3);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->ops.LedDiskLight(unit, 0), 1);
    for (unsigned host = 3; host <= 5; ++host) {
        // Argument 0 sets bit 0x40 and argument 1 clears it, as the check of host 3 further down
        // shows.
        EXPECT_EQ(EBoxChipValue(host, "r17"), 0x40u) << host;
    }
    RefuseEBoxGpioAfter(4, 0);
    // Drops the writes of the first LedDiskLight call, so an empty list afterwards means that the
    // second call never reached this chip.
    ClearEBoxGpioWrites(5);
    EXPECT_EQ(unit->ops.LedDiskLight(unit, 1), 0) << "the second chip fails";
    EXPECT_EQ(EBoxChipValue(3, "r17"), 0x00u);
    EXPECT_TRUE(EBoxGpioWrites(5).empty()) << "the walk ends at the failure";

    EXPECT_EQ(unit->ops.LedDiskStatusAllControl(unit, 4), 1) << "the last chip's result counts";
    EXPECT_EQ(EBoxChipValue(3, "r17"), 0x1Fu);
    // The third chip still has 0x40, because the failed walk did not get to it, and the status
    // bits 0x1F are added on top. The first chip had its 0x40 cleared and so shows 0x1F alone.
    EXPECT_EQ(EBoxChipValue(5, "r17"), 0x5Fu);
    // Lets the second chip accept writes again and moves the refusal to the third. Now the last
    // chip fails, so the same kind of call returns 0 although the first two succeed.
    RemoveTree("/.standin/ebox/host4/refuse_after");
    RefuseEBoxGpioAfter(5, 0);
    EXPECT_EQ(unit->ops.LedDiskStatusAllControl(unit, 3), 0);
    // The 0x40 dates from the first step, since this chip refused the call that would have cleared
    // it. Status 3 leaves the five status bits at 0.
    EXPECT_EQ(EBoxChipValue(4, "r17"), 0x40u);

    EXPECT_EQ(unit->ops.LedDiskStatusControl(unit, 4, 7), 0) << "bay 1 of the third chip, which refuses";
    EXPECT_EQ(unit->ops.LedDiskStatusControl(unit, 4, 4), 1) << "bay 1 of the second chip";
    // Bay 4 less the first chip's three is bay 1, so 0x02 joins the 0x40 that was already set.
    EXPECT_EQ(EBoxChipValue(4, "r17"), 0x42u);
}

// Three units with different SATA hosts are compared: a three-chip KR4719, a single KR856 and a
// KB3. Where a model lacks an operation, the unit's answer is the fallback seen with an unfilled
// chip, such as -1 for SwitchModeGet or 1 for DeepSleepLedCtl.
TEST(EBoxUnit, WholeUnitMattersGoToTheFirstChip)
{
    zuvo::platform::SetSleepScale(0);
    ThreeChipUnit(3, "KR4719", "9705", 'c');
    SetEBoxChipValue(3, "supplies", 2);
    SetEBoxChipValue(3, "switch", 1);
    EBoxChip kr856;
    kr856.unique = "KR856";
    kr856.deviceId = "9705";
    kr856.sataHost = "ata9";
    kr856.devices = "/dev/sdx";
    AddEBoxChip(9, kr856);
    EBoxChip kb3;
    kb3.unique = "KB3";
    kb3.deviceId = "3726";
    kb3.sataHost = "ata10";
    kb3.devices = "/dev/sdy";
    AddEBoxChip(10, kb3);
    Units units;
    EBOX_HANDLE *kr4719 = units.Unit(3), *single = units.Unit(9), *desk = units.Unit(10);
    ASSERT_TRUE(kr4719 && single && desk);

    int stat = -1;
    EXPECT_EQ(kr4719->ops.RedundantPowerStatGet(kr4719, &stat), 1);
    EXPECT_EQ(stat, 2);
    EXPECT_EQ(single->ops.RedundantPowerStatGet(single, &stat), 0) << "a KR856 has no redundant supplies";
    EXPECT_EQ(kr4719->ops.SwitchModeGet(kr4719), 1);
    EXPECT_EQ(desk->ops.SwitchModeGet(desk), -1);
    EXPECT_EQ(kr4719->ops.IsSupportPowerBtnDisable(kr4719), 1);
    EXPECT_EQ(desk->ops.IsSupportPowerBtnDisable(desk), 0);
    EXPECT_EQ(kr4719->ops.PowerBtnDisableSet(kr4719, 1), 1);
    EXPECT_EQ(kr4719->ops.IsPowerBtnDisabled(kr4719), 1);
    EXPECT_EQ(EBoxChipValue(3, "r20"), 0x20u);
    // The second chip of the same unit is read as well, to show that the button lock was not
    // written along the chain.
    EXPECT_EQ(EBoxChipValue(4, "r20"), 0x0u);
    EXPECT_EQ(kr4719->ops.PsuBuzzerMute(kr4719), 1);
    EXPECT_EQ(single->ops.PsuBuzzerMute(single), -1);
    EXPECT_EQ(single->ops.DeepSleepLedCtl(single, 1), 1);
    EXPECT_EQ(EBoxChipValue(9, "r17"), 0x80u);
    EXPECT_EQ(desk->ops.DeepSleepLedCtl(desk, 1), 1) << "nothing to switch";
    EXPECT_EQ(kr4719->ops.LedRaidReadyControl(kr4719, 2), 1);
    // The LED call adds 0x08 to the 0x20 set by the button lock above. This combined value is what
    // the power pulse below has to leave in place.
    EXPECT_EQ(EBoxChipValue(3, "r20"), 0x28u);
    EXPECT_EQ(kr4719->ops.ModelNumberGet(kr4719), 4);
    EXPECT_EQ(kr4719->ops.WhichFanErr(kr4719, nullptr), 0);
    EXPECT_EQ(kr4719->ops.FanspeedGet(kr4719), 6);
    EXPECT_EQ(kr4719->ops.GpioValueAdjust(kr4719, 18), 0x800);
    unsigned value = 0;
    // Has to come before PowerControl, because the value read reflects a unit that is still
    // powered.
    EXPECT_EQ(kr4719->ops.ReadGpio(kr4719, 18, &value), 1);
    EXPECT_EQ(value, 0xA0u) << "powered, supply 2 failed";
    EXPECT_EQ(kr4719->ops.PowerControl(kr4719, 0), 1);
    EXPECT_EQ(EBoxChipValue(3, "power"), 0u);
    EXPECT_EQ(EBoxChipValue(3, "r20"), 0x28u) << "the pulse kept the LED and the button lock";
    EXPECT_EQ(EBoxChipValue(4, "power"), 1u) << "the unit's power is the first chip's";
    EXPECT_EQ(desk->ops.WriteGpio(desk, 0x1), 1);
    EXPECT_EQ(EBoxChipValue(10, "out"), 0x1u);
}


// Looks a disk up by name and expects its container number and its position there, both counted
// from 1: sdeb is the second disk of the first unit, giving 1 and 2. When that disk's unit is off,
// the lookup fails and logs the path.
TEST(EBoxUnit, ADiskIsLocatedOnlyInAUnitThatIsOn)
{
    SetPortMaps(0x30000, 0x30, 0xf);
    EBoxChip first;
    first.devices = "/dev/sdea,/dev/sdeb";
    AddEBoxChip(3, first);
    EBoxChip second;
    second.devices = "/dev/sdfa,/dev/sdfb";
    second.sataHost = "ata2";
    second.power = false;
    AddEBoxChip(5, second);
    {
        Units units;
        // Relies on the unit at host 3 coming first in the list and the one at host 5 second.
        EBOX_HOST_INFO *off = units.list->pNext;
        ASSERT_NE(off, nullptr);
        EXPECT_EQ(ZUVOEBoxHostIsPowerOn(units.list), 1);
        EXPECT_EQ(ZUVOEBoxHostIsPowerOn(off), 0);
        // Replaces the chip's answer with one that cannot be read as a number. It is removed again
        // below, so that the lookups that follow see the real power state.
        SetEBoxGpioAnswer(5, "gpio=zz\n");
        EXPECT_EQ(ZUVOEBoxHostIsPowerOn(off), 1) << "a unit that cannot tell counts as on";
        RemoveTree("/.standin/ebox/host5/answer");
    }
    struct Case {
        const char *disk;
        bool on;  // the second unit
        int rc;
        int cnr;
        int shift;
    } cases[] = {{"/dev/sdfb", false, -1, 0, 0}, {"sdeb", false, 0, 1, 2}, {"/dev/sdfb", true, 0, 2, 2}};
    for (const Case &c : cases) {
        // Set for every case, because the chip is not described again and would otherwise keep the
        // state of the case before.
        SetEBoxChipValue(5, "power", c.on ? 1 : 0);
        ClearSyslog();
        DISK_TOPOLOGY t{};
        // Parsing succeeds with the second unit off as well, and accepts a name without /dev/;
        // only the lookup below depends on power.
        ASSERT_EQ(ZUVODiskPathParse(c.disk, &t), 0) << c.disk;
        // Neither value is a possible expected result, so a lookup that returned 0 without filling
        // them in would fail the comparison.
        int cnr = -7, shift = -7;
        EXPECT_EQ(ZUVODiskGetCnrIdxShift(&t, c.disk, &cnr, &shift), c.rc) << c.disk << " " << c.on;
        if (c.rc == 0) {
            EXPECT_EQ(cnr, c.cnr) << c.disk;
            EXPECT_EQ(shift, c.shift) << c.disk;
        } else {
            EXPECT_TRUE(SyslogContains("Cant't find the location of /dev/sdfb"));
        }
    }
}

}  // namespace
