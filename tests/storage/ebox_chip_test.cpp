/*
 * Drives the register operations of two chip families, the 3xxx with one output word and the 9705
 * with separate registers, against simulated SCSI hosts. A test describes a chip, adds it under a
 * host number and only then takes a handle, whose ops table leads to the family's functions. It
 * runs an operation and compares its result, the values written to the GPIO attribute in order,
 * and the state the chip ends in. A read shows up among those writes too, since it is requested by
 * writing an address. Later tests cover hosts in error handling, empty ops slots and the lock
 * around updates.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "storage/ebox/ebox_internal.h"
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

// The chip handle of a host, filled as the enumeration fills it.
EBOX_HANDLE ChipHandle(unsigned host)
{
    EBOX_HANDLE h{};
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a void function.
    EXPECT_EQ(ZUVOEBoxHandleGet(HostPath(host).c_str(), &h, host), 1);
    return h;
}

// out is the output word the chip starts with, so that a test can tell which bits an update kept.
// A test that wants another device id changes it before it adds the chip.
EBoxChip Chip3xxx(const std::string &unique, unsigned out = 0)
{
    EBoxChip c;
    c.unique = unique;
    c.deviceId = "3826";
    c.out = out;
    return c;
}

// r17 and r20 preset the two registers that the 9705 updates change: LEDs and buzzer in the first,
// fan speed, RAID LEDs, power pulse and button lock in the second.
EBoxChip Chip9705(const std::string &unique, unsigned r17 = 0, unsigned r20 = 0)
{
    EBoxChip c;
    c.unique = unique;
    c.deviceId = "9705";
    c.r17 = r17;
    c.r20 = r20;
    return c;
}

// The reads a 3xxx output-word update makes before it writes: the LED outputs, the status, the RAID LEDs.
const Writes kImageReads = {0x180, 0x200, 0x280};

// A 9705 read of a register at address a, and a write of data to it.
Writes Read9705(unsigned a)
{
    // Bits 0x100 and 0x200 are control lines that rest high. A read lowers 0x200 for the middle
    // step, so address 0x800 gives 0xB00, 0x900, 0xB00.
    return {a | 0x300, a | 0x100, a | 0x300};
}
Writes Write9705(unsigned a, unsigned data)
{
    // A write lowers 0x100 instead and holds the data in the low bits through all three steps:
    // address 0x1000 with data 0x2C gives 0x132C, 0x122C, 0x132C.
    return {a | data | 0x300, a | data | 0x200, a | data | 0x300};
}
// Joins the parts in order. The tests compare whole write logs, so that a missing or swapped step
// shows as well as a wrong value.
Writes Cat(std::initializer_list<Writes> parts)
{
    Writes all;
    for (const Writes &p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// A 3xxx address is the register number times 128, so register 4 becomes 0x200, and even -1 is
// converted, to -128. For the 9705 the rows from 16 to 30 follow (reg - 16) << 10, so 17 becomes
// 0x400 and 30 becomes 0x3800, while the numbers outside give 255. The handle plays no part in
// this, hence the null.
TEST(EBoxGpio, RegisterAddressesOfBothFamilies)
{
    struct Case {
        int reg;
        int want3xxx;
        int want9705;
    } cases[] = {{4, 0x200, 255}, {15, 15 << 7, 255}, {16, 16 << 7, 0}, {17, 17 << 7, 0x400},
                 {20, 20 << 7, 0x1000}, {30, 30 << 7, 0x3800}, {31, 31 << 7, 255}, {-1, -128, 255}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVOEBox3xxxGpioValueAdjust(nullptr, c.reg), c.want3xxx) << c.reg;
        EXPECT_EQ(ZUVOEBox9705GpioValueAdjust(nullptr, c.reg), c.want9705) << c.reg;
    }
}

TEST(EBoxGpio, ReadsAndWritesFollowEachFamilysProtocol)
{
    EBoxChip kb = Chip3xxx("KB396", 0x21);
    kb.supplies = 2;
    AddEBoxChip(3, kb);
    AddEBoxChip(4, Chip9705("KR856"));
    SetEBoxChipValue(4, "fans", 0x5);
    EBOX_HANDLE h3 = ChipHandle(3), h4 = ChipHandle(4);

    unsigned value = 0;
    ASSERT_EQ(ZUVOEBox3xxxReadGpio(&h3, 4, &value), 1);
    EXPECT_EQ(value, 0x48u) << "fan-speed output (bit 5 of the word) and supply 2 failed";
    // One write of the address, 4 << 7 = 0x200, is all that a 3xxx read needs before the value is
    // fetched.
    EXPECT_EQ(EBoxGpioWrites(3), (Writes{0x200}));
    // A 3xxx write replaces the whole output word, so an output the caller leaves out is switched
    // off. This is why the updates tested below collect the current word first.
    ASSERT_EQ(ZUVOEBox3xxxWriteGpio(&h3, 0x1234), 1);
    EXPECT_EQ(EBoxChipValue(3, "out"), 0x1234u);

    // Register 18 has the address 2 << 10 = 0x800. In the value, 0x1 and 0x4 are the failed fans 0
    // and 2, and 0x20 says that the unit is powered.
    ASSERT_EQ(ZUVOEBox9705ReadGpio(&h4, 18, &value), 1);
    EXPECT_EQ(value, 0x25u) << "fans 0 and 2 failed, powered";
    EXPECT_EQ(EBoxGpioWrites(4), (Writes{0xB00, 0x900, 0xB00}));
    // The log grows with each access; without this the three steps of the read would stand before
    // those of the write.
    ClearEBoxGpioWrites(4);
    ASSERT_EQ(ZUVOEBox9705WriteGpio(&h4, 0x1000 | 0x2C), 1);
    EXPECT_EQ(EBoxGpioWrites(4), (Writes{0x132C, 0x122C, 0x132C}));
    EXPECT_EQ(EBoxChipValue(4, "r20"), 0x2Cu);

    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOEBox3xxxReadGpio(&h3, 0, &value), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVOEBox3xxxWriteGpio(nullptr, 1), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(EBoxGpio, AnAnswerThatIsNoReadingFailsTheRead)
{
    AddEBoxChip(3, Chip3xxx("KB396"));
    AddEBoxChip(4, Chip9705("KR856"));
    EBOX_HANDLE h3 = ChipHandle(3), h4 = ChipHandle(4);
    // Each answer breaks the expected form in its own way: another key, no digits, letters that
    // are no number, text after the number, and a sign.
    const char *answers[] = {"value=0x10\n", "gpio=\n", "gpio=zz\n", "gpio=12 x\n", "gpio=-1\n"};
    for (const char *answer : answers) {
        SetEBoxGpioAnswer(3, answer);
        SetEBoxGpioAnswer(4, answer);
        // 77 is a marker: a failed read has to leave the caller's variable as it was, which is
        // checked after both families have failed.
        unsigned value = 77;
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOEBox3xxxReadGpio(&h3, 4, &value), 0) << answer;
        EXPECT_EQ(ZUVLCErrGet(), 0x2A00) << answer;
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOEBox9705ReadGpio(&h4, 18, &value), 0) << answer;
        EXPECT_EQ(ZUVLCErrGet(), 0x2A00) << answer;
        EXPECT_EQ(value, 77u) << answer;
    }
    // Drops the reads made in the loop. The last bad answer is still in force, so the lock
    // operation learns nothing from register 5 (0x280) and has to stop there; a word built on a
    // failed read would switch the other outputs at random.
    ClearEBoxGpioWrites(3);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOEBox3826PowerBtnDisableSet(&h3, 1), 0) << "no reading, no write";
    EXPECT_EQ(EBoxGpioWrites(3), (Writes{0x280}));
}

TEST(EBoxGpio, ARefusedValueIsAFailedWrite)
{
    AddEBoxChip(3, Chip3xxx("KB396", 0x21));
    EBOX_HANDLE h = ChipHandle(3);
    // Lets three writes through and refuses what follows. Those three are the address writes of
    // the update, so the one that fails is the new output word itself, and the chip keeps 0x21.
    RefuseEBoxGpioAfter(3, 3);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOEBox3xxxFanControl(&h, 3), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x2A00);
    EXPECT_TRUE(SyslogContains(" Write GPIO fail"));
    EXPECT_EQ(EBoxChipValue(3, "out"), 0x21u);

    // A device whose every flush fails: stdio takes the characters, only the close tells.
    EBOX_HANDLE full{};
    std::snprintf(full.szGpioPath, sizeof(full.szGpioPath), "/dev/full");
    EXPECT_EQ(ZUVOEBoxGpioWrite(&full, 0x200), 0);
    EXPECT_EQ(ZUVOEBoxGpioWrite(nullptr, 0x200), 0);
}


// One read-modify-write of an operation on a chip that starts with a given state.
struct Change {
    const char *what;
    // Captureless lambdas convert to this plain pointer, so one table can hold operations that
    // take different extra arguments.
    int (*op)(EBOX_HANDLE *);
    int result;
    unsigned after;  // the output word (3xxx) or register (9705) the chip then holds
};

TEST(EBox3xxx, OutputWordUpdatesKeepTheOtherOutputs)
{
    // Bay 0 LED lit and the fan-speed output at bit 5.
    const unsigned image = 0x0021;
    // Each row changes only its own bits of 0x0021. Fan levels use bits 5 and 10: level 3 clears
    // 0x20 and sets 0x400, giving 0x0401, and level 7 clears both. Bay LEDs are bits 0 to 4, with
    // state 4 for on and 3 for off, so all on gives 0x21 | 0x1F = 0x3F. The RAID LEDs are bits 11
    // and 12, the button lock is bit 15.
    Change cases[] = {
        {"fan level 3", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 3); }, 1, 0x0401},
        {"fan level 7", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 7); }, 1, 0x0001},
        {"fan level 1", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 1); }, 1, 0x0421},
        {"fan level 5", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 5); }, 1, 0x0021},
        {"all LEDs on", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusAllControl(h, 4); }, 1, 0x003F},
        {"all LEDs off", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusAllControl(h, 3); }, 1, 0x0020},
        {"bay 4 on", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusControl(h, 4, 4); }, 1, 0x0031},
        {"bay 0 off", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusControl(h, 3, 0); }, 1, 0x0020},
        {"RAID LED 2", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedRaidReadyControl(h, 2); }, 1, 0x1021},
        {"RAID LED 1", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedRaidReadyControl(h, 1); }, 1, 0x0821},
        {"button locked", [](EBOX_HANDLE *h) { return ZUVOEBox3826PowerBtnDisableSet(h, 1); }, 1, 0x8021},
    };
    for (const Change &c : cases) {
        // Adding the chip again gives each row the same start word and an empty write log.
        AddEBoxChip(3, Chip3xxx("KB396", image));
        EBOX_HANDLE h = ChipHandle(3);
        EXPECT_EQ(c.op(&h), c.result) << c.what;
        EXPECT_EQ(EBoxChipValue(3, "out"), c.after) << c.what;
        // The button lock reads its state (register 5) before it changes it.
        Writes writes = EBoxGpioWrites(3);
        // Index 10 is the row of the button lock. It has to be kept in step when rows are put in
        // before that one.
        if (c.op == cases[10].op) {
            // Fatal, because front and begin on an empty log would be undefined behaviour.
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.front(), 0x280u);
            writes.erase(writes.begin());
        }
        EXPECT_EQ(writes, Cat({kImageReads, {c.after}})) << c.what;
    }
    // RAID LED 0 clears both RAID bits, 0x1800, and nothing else, so 0x9800 ends as 0x8000.
    AddEBoxChip(3, Chip3xxx("KB396", 0x8000 | 0x1800));
    EBOX_HANDLE h = ChipHandle(3);
    EXPECT_EQ(ZUVOEBox3xxxLedRaidReadyControl(&h, 0), 1);
    EXPECT_EQ(EBoxChipValue(3, "out"), 0x8000u) << "the button lock reads back through register 5";
}

TEST(EBox3xxx, RefusedArgumentsLeaveTheChipAlone)
{
    // The last field is not used here, as the word has to stay 0x21 in every row. The last row is
    // no refusal: the button is already free, so the operation succeeds after one status read and
    // writes no new word.
    Change cases[] = {
        {"fan level 0", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 0); }, 0, 0},
        {"fan level 10", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 10); }, 0, 0},
        {"LED state 5", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusAllControl(h, 5); }, 0, 0},
        {"bay 5 of 5", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusControl(h, 4, 5); }, 0, 0},
        {"bay state 2", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusControl(h, 2, 1); }, 0, 0},
        {"RAID LED 3", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedRaidReadyControl(h, 3); }, 0, 0},
        {"lock as it is", [](EBOX_HANDLE *h) { return ZUVOEBox3826PowerBtnDisableSet(h, 0); }, 1, 0},
    };
    for (const Change &c : cases) {
        AddEBoxChip(3, Chip3xxx("KB396", 0x21));
        EBOX_HANDLE h = ChipHandle(3);
        EXPECT_EQ(c.op(&h), c.result) << c.what;
        Writes writes = EBoxGpioWrites(3);
        EXPECT_TRUE(writes.empty() || writes == Writes{0x280}) << c.what << ": only a status read";
        EXPECT_EQ(EBoxChipValue(3, "out"), 0x21u) << c.what;
    }
    EXPECT_TRUE(SyslogContains(" Unsupport fan control"));
    EXPECT_TRUE(SyslogContains(" Unsupport disk status led control"));
    EXPECT_TRUE(SyslogContains(" Unsupport raid ready led control"));
}

TEST(EBox3xxx, AChipWithoutModelOrPositionIsNotWritten)
{
    for (const char *missing : {"Unique", "EMID"}) {
        AddEBoxChip(3, Chip3xxx("KB396", 0x21));
        // The handle is taken while the info file is complete, and a line is removed only
        // afterwards. The operations therefore have to look at the file again when they are
        // called, and refuse once the model or the position is gone.
        EBOX_HANDLE h = ChipHandle(3);
        std::string info = ReadFile(h.szInfoPath), kept;
        for (size_t pos = 0; pos < info.size();) {
            size_t end = info.find('\n', pos) + 1;
            std::string line = info.substr(pos, end - pos);
            // rfind with position 0 matches only at the start of the line. end lies one past the
            // newline, so a kept line is copied together with it.
            if (line.rfind(std::string(missing) + "=", 0) != 0) {
                kept += line;
            }
            pos = end;
        }
        WriteFile(h.szInfoPath, kept);
        EXPECT_EQ(ZUVOEBox3xxxFanControl(&h, 3), 0) << missing;
        EXPECT_EQ(ZUVOEBox3xxxLedDiskStatusAllControl(&h, 4), 0) << missing;
        EXPECT_TRUE(EBoxGpioWrites(3).empty()) << missing;
        EXPECT_EQ(EBoxChipValue(3, "out"), 0x21u) << missing;
    }
}

TEST(EBox3xxx, AUnitOfUnknownModelHasNoBaysToLight)
{
    EBoxChip c = Chip3xxx("KB999", 0x21);
    AddEBoxChip(3, c);
    EBOX_HANDLE h = ChipHandle(3);
    // The unknown count of -1 must not reach a bay check as an unsigned number, where it would be
    // the largest value and let any bay pass. The list below also holds bays at and beyond the
    // width of a 32-bit word, for which a shift has no defined result.
    ASSERT_EQ(ZUVOEBox3xxxMaxDiskGet(&h), -1);
    for (unsigned bay : {0u, 5u, 6u, 31u, 32u, 200u}) {
        EXPECT_EQ(ZUVOEBox3xxxLedDiskStatusControl(&h, 4, bay), 0) << bay;
    }
    // Bay n is bit n of the word, so bay 6 would be 0x40, the very bit that switches the power.
    EXPECT_TRUE(EBoxGpioWrites(3).empty()) << "bay 6 would be the power pulse";
    EXPECT_EQ(EBoxChipValue(3, "power"), 1u);

    AddEBoxChip(4, Chip9705("KR999", 0x41, 0x25));
    EBOX_HANDLE h9 = ChipHandle(4);
    ASSERT_EQ(ZUVOEBox3xxxMaxDiskGet(&h9), -1);
    // In register 17 the LED bits are followed by other outputs: bay 5 would set 0x20 and bay 7
    // would set 0x80.
    for (unsigned bay : {0u, 5u, 7u, 31u, 32u}) {
        EXPECT_EQ(ZUVOEBox9705LedDiskStatusControl(&h9, 4, bay), 0) << bay;
    }
    EXPECT_TRUE(EBoxGpioWrites(4).empty()) << "bay 5 would be the buzzer, 7 the deep-sleep LED";
    EXPECT_EQ(EBoxChipValue(4, "r17"), 0x41u);
}

TEST(EBoxStatus, TheBuzzerMuteIsOnePulseOverTheOtherOutputs)
{
    EBoxChip kr = Chip3xxx("KR4712", 0x21);
    kr.deviceId = "3726";
    AddEBoxChip(3, kr);
    AddEBoxChip(4, Chip9705("KR4719", 0x41, 0x25));
    EBOX_HANDLE h3 = ChipHandle(3), h4 = ChipHandle(4);
    EXPECT_EQ(ZUVOEBox3xxxPsuBuzzerMute(&h3), 1);
    // The mute is bit 13. The word goes out as it was read, then with 0x2000 added, then as it was
    // again, so the LED and the fan output in 0x21 never change.
    EXPECT_EQ(EBoxGpioWrites(3), Cat({kImageReads, {0x21, 0x2021, 0x21}}));
    EXPECT_EQ(ZUVOEBox9705PsuBuzzerMute(&h4), 1);
    // On the 9705 the mute is bit 0x20 of register 17, at address 0x400: one read, then 0x41, 0x61
    // and 0x41.
    EXPECT_EQ(EBoxGpioWrites(4), Cat({Read9705(0x400), Write9705(0x400, 0x41), Write9705(0x400, 0x61),
                                      Write9705(0x400, 0x41)}));
    EXPECT_EQ(EBoxChipValue(4, "r17"), 0x41u);
}

TEST(EBox9705, RegisterUpdatesKeepTheRegistersOtherBits)
{
    // Register 17: bay 0 LED lit, LEDs dark; register 20: fan speed 1, RAID LED 1, button locked.
    const unsigned r17 = 0x41, r20 = 0x25;
    // The low two bits of register 20 hold the fan speed: levels 1, 3 and 9 store 3, 2 and 0, so
    // 0x25 becomes 0x27, 0x26 and 0x24. The RAID LEDs use 0x04 and 0x08, the button lock 0x20. In
    // register 17 bit 0x40 keeps the LEDs dark while it is set, so lighting them turns 0x41 into
    // 0x01, and deep sleep adds 0x80.
    struct Case {
        const char *what;
        int (*op)(EBOX_HANDLE *);
        int reg;
        unsigned after;
    } cases[] = {
        {"fan level 1", [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 1); }, 20, 0x27},
        {"fan level 3", [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 3); }, 20, 0x26},
        {"fan level 9", [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 9); }, 20, 0x24},
        {"RAID LED 2", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedRaidReadyControl(h, 2); }, 20, 0x29},
        {"RAID LED 0", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedRaidReadyControl(h, 0); }, 20, 0x21},
        {"button free", [](EBOX_HANDLE *h) { return ZUVOEBox9705PowerBtnDisableSet(h, 0); }, 20, 0x05},
        {"all LEDs on", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusAllControl(h, 4); }, 17, 0x5F},
        {"all LEDs off", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusAllControl(h, 3); }, 17, 0x40},
        {"bay 3 on", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusControl(h, 4, 3); }, 17, 0x49},
        {"deep sleep on", [](EBOX_HANDLE *h) { return ZUVOEBox9705DeepSleepLedCtl(h, 1); }, 17, 0xC1},
        {"LEDs lit", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskLight(h, 1); }, 17, 0x01},
    };
    for (const Case &c : cases) {
        AddEBoxChip(4, Chip9705("KR856", r17, r20));
        EBOX_HANDLE h = ChipHandle(4);
        EXPECT_EQ(c.op(&h), 1) << c.what;
        unsigned a = static_cast<unsigned>(ZUVOEBox9705GpioValueAdjust(nullptr, c.reg));
        EXPECT_EQ(EBoxChipValue(4, c.reg == 17 ? "r17" : "r20"), c.after) << c.what;
        Writes writes = EBoxGpioWrites(4);
        // The power-button test reads register 20 first.
        Writes rmw = Cat({Read9705(a), Write9705(a, c.after)});
        // Has to hold before the iterator arithmetic below, which would otherwise step back past
        // the start of a short log. Only the tail is compared, so that the extra read of the
        // button operation does not matter.
        ASSERT_GE(writes.size(), rmw.size()) << c.what;
        EXPECT_EQ(Writes(writes.end() - static_cast<long>(rmw.size()), writes.end()), rmw) << c.what;
    }
}

TEST(EBox9705, PowerButtonLockTakesOnlyItsBit)
{
    // Values other than 0 lock the button. If the argument were shifted into place as it is, 2
    // would hit the next bit and -1 would set all the higher ones; the result has to be 0x05 |
    // 0x20 = 0x25 each time.
    for (int disable : {1, 2, -1}) {
        AddEBoxChip(4, Chip9705("KR856", 0, 0x05));
        EBOX_HANDLE h = ChipHandle(4);
        EXPECT_EQ(ZUVOEBox9705PowerBtnDisableSet(&h, disable), 1) << disable;
        EXPECT_EQ(EBoxChipValue(4, "r20"), 0x25u) << disable;
        EXPECT_EQ(ZUVOEBox9705IsPowerbtnDisabled(&h), 1);
    }
}

TEST(EBox9705, RefusedArgumentsSetBadParameterAndLeaveTheChipAlone)
{
    Change cases[] = {
        {"fan level 0", [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 0); }, 0, 0},
        {"LED state 2", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusAllControl(h, 2); }, 0, 0},
        {"bay state 5", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusControl(h, 5, 0); }, 0, 0},
        {"RAID LED 3", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedRaidReadyControl(h, 3); }, 0, 0},
        {"RAID LED -1", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedRaidReadyControl(h, -1); }, 0, 0},
    };
    for (const Change &c : cases) {
        AddEBoxChip(4, Chip9705("KR856", 0x41, 0x25));
        EBOX_HANDLE h = ChipHandle(4);
        // Cleared for each row, so that every refusal has to set the code itself. The 3xxx
        // counterpart of this test looks for syslog lines instead.
        ZUVLCErrSet(0);
        EXPECT_EQ(c.op(&h), 0) << c.what;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER) << c.what;
        EXPECT_TRUE(EBoxGpioWrites(4).empty()) << c.what;
    }
    AddEBoxChip(4, Chip9705("KR856", 0x41, 0x25));
    EBOX_HANDLE h = ChipHandle(4);
    // Bays count from 0, so bay 4 is the first one past the end.
    EXPECT_EQ(ZUVOEBox9705LedDiskStatusControl(&h, 4, 4), 0) << "a KR856 chip has 4 bays";
    EXPECT_TRUE(EBoxGpioWrites(4).empty());
}

TEST(EBoxPower, APulseSwitchesTheUnitAndAUnitInThatStateIsLeftAlone)
{
    zuvo::platform::SetSleepScale(0);
    struct Case {
        const char *what;
        EBoxChip chip;
    } cases[] = {{"3xxx", Chip3xxx("KB396", 0x21)}, {"9705", Chip9705("KR4719", 0x41, 0x25)}};
    // Calling through h.ops lets one loop run both families. PowerControl gives 1 when it switched
    // the unit and 0 when the unit already was in the wanted state, so a 0 alone does not mean
    // that something failed.
    for (Case &c : cases) {
        AddEBoxChip(5, c.chip);
        EBOX_HANDLE h = ChipHandle(5);
        ASSERT_EQ(h.ops.IsPowerOn(&h, nullptr), 1) << c.what;
        ClearEBoxGpioWrites(5);
        EXPECT_EQ(h.ops.PowerControl(&h, 1), 0) << c.what << ": already on";
        Writes reads = EBoxGpioWrites(5);
        // Reading the state takes three writes on the 9705 and one on the 3xxx; a longer log would
        // mean that a pulse was sent.
        EXPECT_EQ(reads.size(), c.chip.deviceId == "9705" ? 3u : 1u) << c.what << ": only the state was read";
        EXPECT_EQ(h.ops.PowerControl(&h, 0), 1) << c.what;
        EXPECT_EQ(EBoxChipValue(5, "power"), 0u) << c.what;
        EXPECT_EQ(h.ops.IsPowerOn(&h, nullptr), 0) << c.what;
        EXPECT_EQ(h.ops.PowerControl(&h, 0), 0) << c.what << ": already off";
        ClearEBoxGpioWrites(5);
        EXPECT_EQ(h.ops.PowerControl(&h, 1), 1) << c.what;
        EXPECT_EQ(EBoxChipValue(5, "power"), 1u) << c.what;
        Writes writes = EBoxGpioWrites(5);
        if (c.chip.deviceId == "9705") {
            // The pulse keeps the fan speed, the RAID LED and the button lock of register 20.
            EXPECT_EQ(writes, Cat({Read9705(0x800), Read9705(0x1000), Write9705(0x1000, 0x35),
                                   Write9705(0x1000, 0x25)}));
            EXPECT_EQ(EBoxChipValue(5, "r20"), 0x25u);
        } else {
            // The word of a unit that is off cannot be read back: the pulse carries nothing else.
            EXPECT_EQ(writes, (Writes{0x200, 0x40, 0x0}));
        }
    }
}

TEST(EBoxErrorHandling, AHostInErrorHandlingIsLeftAlone)
{
    // The results are what callers get while the chip may not be touched: the unit counts as on,
    // no fan as failed, the speed as 6, and most changes as done. DeepSleepLed and LedDiskLight
    // differ and give 0. In the 3xxx table Led gives 1 although MaxDisk gives -1, so the host's
    // state has to be looked at before the bay is checked.
    struct Case {
        const char *what;
        int (*op)(EBOX_HANDLE *);
        int result;
    } cases3xxx[] = {
        {"IsPowerOn", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxIsPowerOn(h, nullptr); }, 1},
        {"IsFanError", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxIsFanError(h, nullptr); }, 0},
        {"WhichFanErr", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxWhichFanErr(h, nullptr); }, 0},
        {"FanspeedGet", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanspeedGet(h); }, 6},
        {"FanControl", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 3); }, 1},
        {"LedAll", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusAllControl(h, 4); }, 1},
        {"Led", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusControl(h, 4, 1); }, 1},
        {"RaidLed", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedRaidReadyControl(h, 1); }, 1},
        {"PowerControl", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxPowerControl(h, 0); }, 1},
        {"Buzzer", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxPsuBuzzerMute(h); }, 1},
        {"Supplies",
         [](EBOX_HANDLE *h) {
             int stat = 0;
             return ZUVOEBox3xxxRedandantPowerStatGet(h, &stat) * 10 + stat;
         },
         23},
        {"MaxDisk", [](EBOX_HANDLE *h) { return ZUVOEBox3xxxMaxDiskGet(h); }, -1},
        {"IsPowerbtnDisabled", [](EBOX_HANDLE *h) { return ZUVOEBox3826IsPowerbtnDisabled(h); }, 0},
        {"PowerBtnDisableSet", [](EBOX_HANDLE *h) { return ZUVOEBox3826PowerBtnDisableSet(h, 1); }, 1},
        {"SwitchMode", [](EBOX_HANDLE *h) { return ZUVOEBox3826SwitchModeGet(h); }, -2},
    }, cases9705[] = {
        {"IsPowerOn", [](EBOX_HANDLE *h) { return ZUVOEBox9705IsPowerOn(h, nullptr); }, 1},
        {"WhichFanErr", [](EBOX_HANDLE *h) { return ZUVOEBox9705WhichFanErr(h, nullptr); }, 0},
        {"FanspeedGet", [](EBOX_HANDLE *h) { return ZUVOEBox9705FanspeedGet(h); }, 6},
        {"FanControl", [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 3); }, 1},
        {"LedAll", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusAllControl(h, 4); }, 1},
        {"Led", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusControl(h, 4, 1); }, 1},
        {"RaidLed", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedRaidReadyControl(h, 1); }, 1},
        {"PowerControl", [](EBOX_HANDLE *h) { return ZUVOEBox9705PowerControl(h, 0); }, 1},
        {"Buzzer", [](EBOX_HANDLE *h) { return ZUVOEBox9705PsuBuzzerMute(h); }, 1},
        {"Supplies",
         [](EBOX_HANDLE *h) {
             int stat = 0;
             return ZUVOEBox9705RedandantPowerStatGet(h, &stat) * 10 + stat;
         },
         23},
        {"IsPowerbtnDisabled", [](EBOX_HANDLE *h) { return ZUVOEBox9705IsPowerbtnDisabled(h); }, 0},
        {"PowerBtnDisableSet", [](EBOX_HANDLE *h) { return ZUVOEBox9705PowerBtnDisableSet(h, 1); }, 1},
        {"SwitchMode", [](EBOX_HANDLE *h) { return ZUVOEBox9705SwitchModeGet(h); }, -2},
        {"DeepSleepLed", [](EBOX_HANDLE *h) { return ZUVOEBox9705DeepSleepLedCtl(h, 1); }, 0},
        {"LedDiskLight", [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskLight(h, 1); }, 0},
    };
    EBoxChip kb = Chip3xxx("KB396", 0x21);
    kb.errorHandle = "yes";
    AddEBoxChip(3, kb);
    EBoxChip kr = Chip9705("KR4719", 0x41, 0x25);
    kr.errorHandle = "yes";
    AddEBoxChip(4, kr);
    EBOX_HANDLE h3 = ChipHandle(3), h4 = ChipHandle(4);
    for (const Case &c : cases3xxx) {
        EXPECT_EQ(c.op(&h3), c.result) << "3xxx " << c.what;
    }
    for (const Case &c : cases9705) {
        EXPECT_EQ(c.op(&h4), c.result) << "9705 " << c.what;
    }
    // One check after both loops is enough, since an access by a single row would leave its log
    // non-empty.
    EXPECT_TRUE(EBoxGpioWrites(3).empty());
    EXPECT_TRUE(EBoxGpioWrites(4).empty());
}

TEST(EBoxErrorHandling, AnUnreadableErrorStateFailsWithoutAccess)
{
    // An unknown word and an empty value are treated alike. As the host might be in error
    // handling, the operations have to fail without touching a register, unlike the rows above,
    // where the state is known.
    for (const char *value : {"maybe", ""}) {
        EBoxChip kb = Chip3xxx("KB396", 0x21);
        kb.errorHandle = value;
        AddEBoxChip(3, kb);
        EBoxChip kr = Chip9705("KR4719", 0x41, 0x25);
        kr.errorHandle = value;
        AddEBoxChip(4, kr);
        EBOX_HANDLE h3 = ChipHandle(3), h4 = ChipHandle(4);
        EXPECT_EQ(ZUVOEBox3xxxIsPowerOn(&h3, nullptr), -1) << value;
        EXPECT_EQ(ZUVOEBox3xxxFanControl(&h3, 3), 0) << value;
        // -1 for a state that cannot be read, against -2 for a host known to be in error handling,
        // keeps the two cases apart for the caller.
        EXPECT_EQ(ZUVOEBox3826SwitchModeGet(&h3), -1) << value;
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOEBox9705FanControl(&h4, 3), 0) << value;
        EXPECT_EQ(ZUVLCErrGet(), 0x2A00) << value;
        // Cleared again because the two operations fail with different codes, 0x2A00 for the fans
        // and 0x2D00 for the LED.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOEBox9705LedDiskStatusControl(&h4, 4, 0), 0) << value;
        EXPECT_EQ(ZUVLCErrGet(), 0x2D00) << value;
        EXPECT_EQ(ZUVOEBox9705PowerControl(&h4, 0), 0) << value;
        EXPECT_TRUE(EBoxGpioWrites(3).empty()) << value;
        EXPECT_TRUE(EBoxGpioWrites(4).empty()) << value;
    }
}

TEST(EBoxErrorHandling, AMissingSlotTheOperationNeedsFailsIt)
{
    // strip empties one slot of the handle before op runs. The result alone may not reveal the
    // failure: the 9705 speed query without WhichFanErr gives 1, which is also a valid speed. So
    // each row is checked for its log text too, or, where that is null, for the error code.
    struct Case {
        const char *what;
        unsigned host;  // 3: KB396 (3xxx), 4: KR4719 (9705)
        void (*strip)(EBOX_OPS &);
        int (*op)(EBOX_HANDLE *);
        int result;
        const char *log;  // the 3xxx operations log; the others set 0x2D00
    } cases[] = {
        {"3xxx power without IsPowerOn", 3, [](EBOX_OPS &o) { o.IsPowerOn = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox3xxxPowerControl(h, 0); }, 0, " IsPowerOn is not implemented"},
        {"3xxx fan control without IsPowerOn", 3, [](EBOX_OPS &o) { o.IsPowerOn = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 3); }, 0, " IsPowerOn is not implemented"},
        {"3xxx LED without MaxDiskGet", 3, [](EBOX_OPS &o) { o.MaxDiskGet = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox3xxxLedDiskStatusControl(h, 4, 0); }, 0, " MaxDiskGet is not implemented"},
        {"3826 lock without its test", 3, [](EBOX_OPS &o) { o.IsPowerBtnDisabled = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox3826PowerBtnDisableSet(h, 1); }, 0, nullptr},
        {"9705 fans without ModelNumberGet", 4, [](EBOX_OPS &o) { o.ModelNumberGet = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox9705WhichFanErr(h, nullptr); }, -1, nullptr},
        {"9705 speed without WhichFanErr", 4, [](EBOX_OPS &o) { o.WhichFanErr = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox9705FanspeedGet(h); }, 1, nullptr},
        {"9705 power without IsPowerOn", 4, [](EBOX_OPS &o) { o.IsPowerOn = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox9705PowerControl(h, 0); }, 0, nullptr},
        {"9705 supplies without IsPowerOn", 4, [](EBOX_OPS &o) { o.IsPowerOn = nullptr; },
         [](EBOX_HANDLE *h) {
             int stat = 0;
             return ZUVOEBox9705RedandantPowerStatGet(h, &stat);
         },
         -1, nullptr},
        {"9705 lock without its test", 4, [](EBOX_OPS &o) { o.IsPowerBtnDisabled = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox9705PowerBtnDisableSet(h, 1); }, 0, nullptr},
        {"9705 register without address", 4, [](EBOX_OPS &o) { o.GpioValueAdjust = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 3); }, 0, nullptr},
        {"9705 LED without MaxDiskGet", 4, [](EBOX_OPS &o) { o.MaxDiskGet = nullptr; },
         [](EBOX_HANDLE *h) { return ZUVOEBox9705LedDiskStatusControl(h, 4, 0); }, 0, nullptr},
    };
    // Added once and not per row, because no row may change a chip; the values checked after the
    // loop then speak for all the rows.
    AddEBoxChip(3, Chip3xxx("KB396", 0x21));
    AddEBoxChip(4, Chip9705("KR4719", 0x41, 0x25));
    for (const Case &c : cases) {
        // A fresh handle for each row, so that a slot emptied for one row is back for the next.
        EBOX_HANDLE h = ChipHandle(c.host);
        c.strip(h.ops);
        ClearEBoxGpioWrites(c.host);
        ClearSyslog();
        ZUVLCErrSet(0);
        EXPECT_EQ(c.op(&h), c.result) << c.what;
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log)) << c.what;
        } else {
            EXPECT_EQ(ZUVLCErrGet(), 0x2D00) << c.what;
        }
    }
    EXPECT_EQ(EBoxChipValue(3, "out"), 0x21u);
    EXPECT_EQ(EBoxChipValue(4, "r20"), 0x25u);
    EXPECT_EQ(EBoxChipValue(4, "power"), 1u);
}

// Wait and Signal have the same signature, so this function and the next can fill either slot and
// make each side of the lock succeed or fail on its own.
int LockTaken(EBOX_HANDLE *)
{
    return 1;
}
int LockRefused(EBOX_HANDLE *)
{
    return 0;
}
// Reports the button as free without reading the chip, so that the write log of the lock test
// holds only what the update itself does.
int ButtonFree(EBOX_HANDLE *)
{
    return 0;
}

// Global because the slots are plain function pointers and carry no state of their own. It has to
// be set to 0 before each use.
int g_accesses = 0;
int ReadCounted(EBOX_HANDLE *, int, unsigned *pValue)
{
    ++g_accesses;
    *pValue = 0x5A;
    return 1;
}
int ReadRefused(EBOX_HANDLE *, int, unsigned *)
{
    // Counted although it fails, so that a refused access can be told from one that was never
    // tried.
    ++g_accesses;
    return 0;
}
int WriteCounted(EBOX_HANDLE *, int)
{
    ++g_accesses;
    return 1;
}
int WriteRefused(EBOX_HANDLE *, int)
{
    ++g_accesses;
    return 0;
}

// The locked register access: the lock only when asked for, no access without it, a release that fails
// changes nothing but the log.
TEST(EBoxGpio, TheLockedAccessTakesTheLockOnlyWhenAskedAndLogsEachFailure)
{
    // In the third row both lock functions would refuse, and the result is still 1: without blLock
    // neither may be called, since a caller that holds the lock would otherwise wait for itself. A
    // refused release comes after the access is done and so leaves it a success. Empty lock slots
    // do not stop the access either.
    struct Case {
        const char *what;
        int blLock;
        int (*wait)(EBOX_HANDLE *);
        int (*signal)(EBOX_HANDLE *);
        bool refused;  // the access itself fails
        int result;
        int accesses;
        const char *log;  // nullptr: nothing logged
    } cases[] = {
        {"locked", 1, LockTaken, LockTaken, false, 1, 1, nullptr},
        {"lock refused", 1, LockRefused, LockTaken, false, 0, 0, " Wait fail"},
        {"caller holds the lock", 0, LockRefused, LockRefused, false, 1, 1, nullptr},
        {"release refused", 1, LockTaken, LockRefused, false, 1, 1, " Signal fail"},
        {"access refused", 1, LockTaken, LockTaken, true, 0, 1, nullptr},
        {"no lock slots", 1, nullptr, nullptr, false, 1, 1, nullptr},
    };
    for (const Case &c : cases) {
        // Each row runs as a read and as a write, because both have to follow the same lock rules.
        for (bool write : {false, true}) {
            EBOX_HANDLE h{};
            h.ops.Wait = c.wait;
            h.ops.Signal = c.signal;
            h.ops.ReadGpio = c.refused ? ReadRefused : ReadCounted;
            h.ops.WriteGpio = c.refused ? WriteRefused : WriteCounted;
            g_accesses = 0;
            unsigned value = 0;
            ClearSyslog();
            int got = write ? ZUVOEBoxGpioInfoSet(0, &h, 0x40, c.blLock) : ZUVOEBoxGpioInfoGet(4, &h, &value, c.blLock);
            EXPECT_EQ(got, c.result) << c.what << (write ? " write" : " read");
            EXPECT_EQ(g_accesses, c.accesses) << c.what << (write ? " write" : " read");
            // The text of a refused access depends on the direction, so it is chosen here and not
            // in the row.
            const char *log = c.refused ? (write ? " Write GPIO fail" : " Read GPIO fail") : c.log;
            if (log != nullptr) {
                EXPECT_TRUE(SyslogContains(log)) << c.what << (write ? " write" : " read");
            } else {
                // The four messages looked for in this test all end in this word, so one search
                // rules out each of them.
                EXPECT_FALSE(SyslogContains(" fail")) << c.what << (write ? " write" : " read");
            }
            if (!write && got == 1) {
                EXPECT_EQ(value, 0x5Au) << c.what;
            }
        }
    }
    // Only the read slot is filled. The counter has to stay at 0, which proves that register 0, a
    // null value pointer and a null handle are turned away before the slot is called.
    EBOX_HANDLE h{};
    h.ops.ReadGpio = ReadCounted;
    g_accesses = 0;
    unsigned value = 0;
    EXPECT_EQ(ZUVOEBoxGpioInfoGet(0, &h, &value, 0), 0) << "register 0";
    EXPECT_EQ(ZUVOEBoxGpioInfoGet(4, &h, nullptr, 0), 0);
    EXPECT_EQ(ZUVOEBoxGpioInfoGet(4, nullptr, &value, 0), 0);
    EXPECT_EQ(ZUVOEBoxGpioInfoSet(0, nullptr, 0x40, 0), 0);
    EXPECT_EQ(g_accesses, 0);
    // An empty read slot counts as success here, even when the lock is asked for.
    h.ops.ReadGpio = nullptr;
    EXPECT_EQ(ZUVOEBoxGpioInfoGet(4, &h, &value, 1), 1) << "nothing to read with";
}

// A lock that cannot be taken stops a read-modify-write before it reads; one that cannot be released leaves
// the result as it is. The 3xxx operations log it, the 3826 and 9705 ones set 0x2A00.
TEST(EBoxLock, AFailedLockIsLoggedOrSetByFamily)
{
    // written says whether the chip sees any access at all, not whether its word changed: after a
    // failed Wait even the address writes of the read have to be missing.
    struct Case {
        const char *what;
        unsigned host;  // 3: KB396 (3xxx), 4: KR4719 (9705)
        int (*op)(EBOX_HANDLE *);
        bool waitFails;
        int result;
        int code;
        const char *log;
        bool written;
    } cases[] = {
        {"3xxx fans, Wait", 3, [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 3); }, true, 0, 0, " Wait fail",
         false},
        {"3xxx fans, Signal", 3, [](EBOX_HANDLE *h) { return ZUVOEBox3xxxFanControl(h, 3); }, false, 1, 0,
         " Signal fail", true},
        {"3826 lock, Wait", 3, [](EBOX_HANDLE *h) { return ZUVOEBox3826PowerBtnDisableSet(h, 1); }, true, 0, 0x2A00,
         nullptr, false},
        {"3826 lock, Signal", 3, [](EBOX_HANDLE *h) { return ZUVOEBox3826PowerBtnDisableSet(h, 1); }, false, 1,
         0x2A00, nullptr, true},
        {"9705 fans, Wait", 4, [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 3); }, true, 0, 0x2A00, nullptr,
         false},
        {"9705 fans, Signal", 4, [](EBOX_HANDLE *h) { return ZUVOEBox9705FanControl(h, 3); }, false, 1, 0x2A00,
         nullptr, true},
    };
    for (const Case &c : cases) {
        AddEBoxChip(3, Chip3xxx("KB396", 0x21));
        AddEBoxChip(4, Chip9705("KR4719", 0x41, 0x25));
        EBOX_HANDLE h = ChipHandle(c.host);
        // Exactly one side of the lock fails in each row, so the log text or the code can come
        // from that side alone.
        h.ops.Wait = c.waitFails ? LockRefused : LockTaken;
        h.ops.Signal = c.waitFails ? LockTaken : LockRefused;
        h.ops.IsPowerBtnDisabled = ButtonFree;
        ClearSyslog();
        ZUVLCErrSet(0);
        EXPECT_EQ(c.op(&h), c.result) << c.what;
        // The 3xxx rows want 0 here, which checks that a failure that is logged leaves the error
        // code alone.
        EXPECT_EQ(ZUVLCErrGet(), c.code) << c.what;
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log)) << c.what;
        } else {
            EXPECT_FALSE(SyslogContains(" Wait fail") || SyslogContains(" Signal fail")) << c.what;
        }
        EXPECT_EQ(EBoxGpioWrites(c.host).empty(), !c.written) << c.what;
    }
}

TEST(EBoxStatus, FansSuppliesSpeedAndSwitchAreReadFromTheirBits)
{
    // Fans are masks with fan 0 in bit 0, in the chip as in the answer: 0x9 means fans 0 and 3.
    // The KR4712rp row moves bit 0 to bit 2, so it gives 4, and the KR856 row ignores bit 3. A
    // failed fan or a unit that is off gives speed 1. Otherwise 0x20 in the word reads as 4, and
    // 0, 1 and 3 in register 20 read as 6, 5 and 1.
    struct Case {
        const char *what;
        EBoxChip chip;
        int which;     // WhichFanErr
        int speed;     // FanspeedGet
        int supplies;  // RedundantPowerStatGet result * 10 + *pStat, or -9 without the slot
        int sw;        // SwitchModeGet, or -9 without the slot
    } cases[] = {
        {"KB396 fan 1", [] { auto c = Chip3xxx("KB396"); c.fans = 0x2; return c; }(), 2, 1, -9, 0},
        {"KB396 speed", [] { auto c = Chip3xxx("KB396", 0x20); c.switchMode = 1; return c; }(), 0, 4, -9, 1},
        {"KB396 off", [] { auto c = Chip3xxx("KB396"); c.fans = 1; c.power = false; return c; }(), 0, 1, -9, 0},
        {"KB3 fan", [] { auto c = Chip3xxx("KB3"); c.fans = 1; return c; }(), 1, 1, -9, -9},
        {"KR4712rp fan 0 is fan 2", [] { auto c = Chip3xxx("KR4712rp"); c.fans = 0x1; c.supplies = 2; return c; }(),
         4, 1, 12, -9},
        {"KB4712 fans 0 and 3", [] { auto c = Chip3xxx("KB4712"); c.fans = 0x9; c.supplies = 3; return c; }(), 9, 1,
         23, -9},
        {"KR4719 fans", [] { auto c = Chip9705("KR4719"); c.fans = 0x6; c.supplies = 1; return c; }(), 6, 1, 11, 0},
        {"KR4719 speed 5", [] { auto c = Chip9705("KR4719", 0, 0x1); c.switchMode = 1; return c; }(), 0, 5, 0, 1},
        {"KR4719 speed 1", [] { return Chip9705("KR4719", 0, 0x3); }(), 0, 1, 0, 0},
        {"KR4719 off", [] { auto c = Chip9705("KR4719"); c.fans = 1; c.supplies = 3; c.power = false; return c; }(), 0,
         1, 0, 0},
        {"KR856 fan 3 is no fan", [] { auto c = Chip9705("KR856"); c.fans = 0x8; return c; }(), 0, 6, -9, 0},
    };
    // Rows with the power off still have their fan bit set, yet no failed fan may be reported for
    // them.
    for (const Case &c : cases) {
        AddEBoxChip(6, c.chip);
        EBOX_HANDLE h = ChipHandle(6);
        // Fatal, because the slot is called next. The slots for supplies and switch depend on the
        // model, so they may be empty, which the rows show as -9.
        ASSERT_NE(h.ops.WhichFanErr, nullptr) << c.what;
        EXPECT_EQ(h.ops.WhichFanErr(&h, nullptr), c.which) << c.what;
        EXPECT_EQ(h.ops.FanspeedGet(&h), c.speed) << c.what;
        int stat = -5;
        EXPECT_EQ(h.ops.RedundantPowerStatGet ? h.ops.RedundantPowerStatGet(&h, &stat) * 10 + stat : -9, c.supplies)
            << c.what;
        EXPECT_EQ(h.ops.SwitchModeGet ? h.ops.SwitchModeGet(&h) : -9, c.sw) << c.what;
    }
}

// Two processes that switch LEDs of one host: each read-modify-write holds the host's lock, so no change is
// lost and the chip sees whole updates one after the other.
TEST(EBoxLock, TwoProcessesSwitchingLedsNeverInterleave)
{
    AddEBoxChip(3, Chip3xxx("KB396"));
    const int rounds = 20;
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        // Each child switches the bay of its own number, so the two change different bits of the
        // same word, and an update based on an old reading would undo the other's change.
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            EBOX_HANDLE h{};
            // A child makes its own handle and reports by exit code, because a failed expectation
            // in it would not reach the parent's results. _exit skips the exit handlers and the
            // buffered output inherited from the parent.
            if (ZUVOEBoxHandleGet(HostPath(3).c_str(), &h, 3) != 1) {
                _exit(2);
            }
            int failures = 0;
            for (int i = 0; i < rounds; ++i) {
                // Even rounds switch the LED on (4) and odd ones off (3), so it is dark after 20
                // rounds; the call after the loop lights it for the final check.
                failures += ZUVOEBox3xxxLedDiskStatusControl(&h, i % 2 ? 3 : 4, static_cast<unsigned>(child)) != 1;
            }
            failures += ZUVOEBox3xxxLedDiskStatusControl(&h, 4, static_cast<unsigned>(child)) != 1;
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(EBoxChipValue(3, "out"), 0x3u) << "both LEDs on: no update was lost";
    Writes writes = EBoxGpioWrites(3);
    // Two children with 21 updates of four writes each make 168. The check is fatal because the
    // loop below reads the log in steps of four.
    ASSERT_EQ(writes.size(), 2u * (rounds + 1) * 4);
    for (size_t i = 0; i < writes.size(); i += 4) {
        EXPECT_EQ(Writes(writes.begin() + static_cast<long>(i), writes.begin() + static_cast<long>(i) + 3),
                  kImageReads)
            << "update " << i / 4;
        // The fourth value is the new word, in which only the two LEDs may be set. An address such
        // as 0x200 in this place would mean that the other process came in between.
        EXPECT_EQ(writes[i + 3] & ~0x3u, 0u) << "update " << i / 4;
    }
}

// A set whose first value could not be given is removed, not left closed: the next process, which would find
// it and wait on it for ever, makes a free one instead.
TEST(EBox3xxxLock, ASetLeftWithoutItsValueIsRemovedAndTheNextProcessGetsAFreeOne)
{
    EBOX_HANDLE h{};
    // Host 7 is used by this test alone, so a set made for the host of another test cannot be
    // taken for its own.
    h.host = 7;
    h.semid = -1;
    // From here on, giving a new set its first value fails. Linux starts a semaphore at 0, which
    // this lock reads as taken.
    WriteFile("/.standin/sem_fault/setval", "1\n");
    int id = -5;
    EXPECT_EQ(ZUVOEBox3xxxSemGet(&h, &id), 0);
    EXPECT_EQ(id, -5);
    // Without IPC_CREAT semget only looks for an existing set, so a negative result shows that the
    // failed call took away what it had made.
    EXPECT_LT(semget(zuvo::storage::detail::EBoxSemKey(7), 1, 0), 0) << "no set left behind";
    // The fault has to be lifted before the fork, or the child would fail in the same way.
    unlink("/.standin/sem_fault/setval");

    pid_t child = fork();
    if (child == 0) {
        // The child begins with a handle that has no semaphore id, so it has to find or make the
        // set by the host's key.
        EBOX_HANDLE c{};
        c.host = 7;
        c.semid = -1;
        if (ZUVOEBox3xxxSemGet(&c, &c.semid) != 1) {
            _exit(1);
        }
        // Only a free lock is waited on, so that a closed one fails the test instead of hanging it.
        if (semctl(c.semid, 0, GETVAL) != 1) {
            _exit(2);
        }
        // Taking and releasing in turn also shows that the lock can be used and leaves it free
        // again.
        _exit(ZUVOEBox3xxxWait(&c) == 1 && ZUVOEBox3xxxSignal(&c) == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fatal, because WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no set, 2: the set is closed, 3: wait or signal failed";
}

}  // namespace
