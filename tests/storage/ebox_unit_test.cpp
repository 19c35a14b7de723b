#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/ebox_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

using namespace zuvo::test;

namespace {

using Writes = std::vector<unsigned>;

std::string HostPath(unsigned host)
{
    return "/sys/class/scsi_host/host" + std::to_string(host) + "/";
}

// What fills a slot, one letter: '3' a 3xxx operation, '6' a 3826 one, '9' a 9705 one, 'f' the single-fan
// check, 'k' a key getter, 'u' a unit operation, '-' nothing, '?' anything else.
char SlotKind(const void *fn)
{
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
                  (void *)ZUVOEBoxUnitWhichFanErr, (void *)ZUVOEBoxUnitFanspeedGet, (void *)ZUVOEBoxUnitUniqueGet,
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
    if (fn == nullptr) {
        return '-';
    }
    auto it = kinds.find(fn);
    return it == kinds.end() ? '?' : it->second;
}

// The slots in their order, as kinds, in groups of ten.
std::string SlotKinds(const EBOX_OPS &ops)
{
    static_assert(sizeof(EBOX_OPS) == 30 * sizeof(void *));
    void *slots[30];
    std::memcpy(slots, &ops, sizeof(slots));
    std::string kinds;
    for (int i = 0; i < 30; ++i) {
        kinds += SlotKind(slots[i]);
        if (i % 10 == 9 && i < 29) {
            kinds += ' ';
        }
    }
    return kinds;
}

TEST(EBoxOps, SlotsFollowFamilyPositionAndModel)
{
    // Slots 0-9: GpioValueAdjust WritePreHook ReadGpio WriteGpio IsPowerOn WhichFanErr FanspeedGet UniqueGet
    // PowerControl LedRaidReadyControl; 10-19: LedDiskStatusControl LedDiskStatusAllControl FanControl
    // VendorIDGet DeviceIDGet RedundantPowerStatGet DeviceListGet ErrorProcessGet HasDeviceList MaxDiskGet;
    // 20-29: ModelNumberGet Wait Signal PsuBuzzerMute PowerBtnDisableSet IsPowerBtnDisabled
    // IsSupportPowerBtnDisable SwitchModeGet DeepSleepLedCtl LedDiskLight.
    const std::string none = "---------- ---------- ----------";
    const std::string plain3xxx = "3-333f3333 333kk-kkk3 333-------";
    const std::string button3xxx = "3-333f3333 333kk-kkk3 333-66-6--";
    const std::string twelve3xxx = "3-33333333 333kk3kkk3 3333------";
    const std::string later3xxx = "3-333--3-- 33-kk-kkk3 -33-------";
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
    for (const Case &c : cases) {
        EBoxChip chip;
        chip.deviceId = c.deviceId;
        chip.unique = c.unique;
        chip.emid = c.emid;
        AddEBoxChip(3, chip);
        EBOX_HANDLE h{};
        ASSERT_EQ(ZUVOEBoxHandleGet(HostPath(3).c_str(), &h, 3), 1) << c.unique << " " << c.emid;
        EXPECT_EQ(SlotKinds(h.ops), c.slots) << c.deviceId << " " << c.unique << " EMID " << c.emid;
    }
    EBoxChip other;
    other.deviceId = "5744";
    AddEBoxChip(3, other);
    EBOX_HANDLE h{};
    EXPECT_EQ(ZUVOEBoxHandleGet(HostPath(3).c_str(), &h, 3), 0) << "a chip family this system does not drive";

    for (const char *deviceId : {"3726", "9705"}) {
        EBoxChip chip;
        chip.deviceId = deviceId;
        AddEBoxChip(4, chip);
        EBOX_HANDLE unit{};
        ASSERT_EQ(ZUVOEBoxUnitHandleGet(HostPath(4).c_str(), &unit, 4), 1);
        EXPECT_EQ(SlotKinds(unit.ops), "u-uu-uuuuu uuukkuuuku uuuuuuuuuu") << deviceId;
        ZUVOEBoxChipChainFree(unit.pChain);
    }
}

}  // namespace
