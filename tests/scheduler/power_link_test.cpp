/*
 * Each test writes the schedule file, settings and device files a call reads, makes the call, then
 * checks the record, events or register value left under /.standin, or the bytes on a
 * pseudo-terminal. Power-on times go from local text lines to a UTC hardware record, so the time
 * zone and clock must be set before the call. Files outlive a loop pass, so the loops rewrite or
 * remove what the next case depends on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "tests/support/sandbox.h"
#include "zuvosched/sched_autopower.h"

using namespace zuvo::test;

namespace {

constexpr char kConf[] = "/etc/power_sched.conf";

// Builds one schedule line as a decimal number with a byte per field, enabled flag highest.
// Enabled, mask 127, 6:30 gives 16777216 + 8323072 + 1536 + 30 = 25101854.
std::string Packed(int enabled, int mask, int hour, int minute)
{
    return std::to_string(enabled << 24 | mask << 16 | hour << 8 | minute) + "\n";
}

// The power-off header is written even though its list stays empty, since a list without its
// header cannot be read.
void PowerOnList(const std::vector<std::string> &lines)
{
    std::string text = "[Power On schedule]\n";
    for (const auto &l : lines) {
        text += l;
    }
    WriteFile(kConf, text + "[Power Off schedule]\n");
}

ZUVO_AUTOPOWER_HW_SCHED HardwareRecord()
{
    std::string raw = ReadFile("/.standin/bios/power_on");
    ZUVO_AUTOPOWER_HW_SCHED hw{};
    EXPECT_EQ(sizeof hw, raw.size());
    // The copy is bounded by the shorter size, so a short file fails the expectation above without
    // reading past its end; the remaining fields stay zero.
    std::memcpy(&hw, raw.data(), std::min(raw.size(), sizeof hw));
    return hw;
}

struct Event {
    int32_t code;
    int32_t len;
    std::string text;
};
// Splits the event file into 136-byte records: two 4-byte integers, then 128 bytes of text that is
// read up to its terminating zero. An incomplete record at the end is ignored.
std::vector<Event> Events()
{
    std::string raw = Exists("/.standin/bios/events") ? ReadFile("/.standin/bios/events") : "";
    std::vector<Event> events;
    for (size_t at = 0; at + 136 <= raw.size(); at += 136) {
        Event e{};
        std::memcpy(&e.code, raw.data() + at, 4);
        std::memcpy(&e.len, raw.data() + at + 4, 4);
        e.text = std::string(raw.data() + at + 8);
        events.push_back(e);
    }
    return events;
}

// The C library picks up a changed TZ at tzset, and the clock decides whether daylight saving
// applies. Both stay in force until the next call.
void SetZone(const char *tz, time_t now)
{
    setenv("TZ", tz, 1);
    tzset();
    zuvo::platform::SetNow(now);
}

} // namespace

TEST(PowerLink, PowerOnTimesReachTheHardwareInUtc)
{
    WriteFile("/dev/zuvobios", "");
    const time_t kJuly = 1373500800;   // 2013-07-11
    const time_t kJanuary = 1357776000; // 2013-01-10
    // Mask bit 0 is Sunday and bit 6 Saturday, and TZ offsets are positive west of Greenwich.
    // Saturday (64) 22:00 in July is four hours behind UTC, so it becomes Sunday (1) 2:00. Sunday
    // 3:00 at nine hours ahead goes back to Saturday 18:00. With mask 127, moving the days round
    // changes nothing.
    struct Case {
        const char *name;
        const char *tz;
        time_t now;
        int mask, hour, minute;
        int wantMask, wantHour, wantMinute;
    } cases[] = {
        {"half-hour zone east", "IST-5:30", kJanuary, 2, 7, 0, 2, 1, 30},
        {"daylight saving west", "EST5EDT,M3.2.0,M11.1.0", kJuly, 64, 22, 0, 1, 2, 0},
        {"standard time west", "EST5EDT,M3.2.0,M11.1.0", kJanuary, 64, 22, 0, 1, 3, 0},
        {"back into Saturday", "JST-9", kJanuary, 1, 3, 0, 64, 18, 0},
        {"minutes carry into the next day", "NST3:30", kJanuary, 2, 23, 45, 4, 3, 15},
        {"every day stays every day", "JST-9", kJanuary, 127, 3, 0, 127, 18, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetZone(c.tz, c.now);
        // Disabled entries and times no clock shows stay away from the hardware.
        PowerOnList({Packed(0, 127, 1, 1), Packed(1, 127, 30, 0), Packed(1, c.mask, c.hour, c.minute)});
        ASSERT_EQ(0, ZUVOAutoPowerOnSet());
        ZUVO_AUTOPOWER_HW_SCHED hw = HardwareRecord();
        EXPECT_EQ(1, hw.count);
        EXPECT_EQ(1, hw.enabled);
        EXPECT_EQ(c.wantMask, hw.entries[0].mask);
        EXPECT_EQ(c.wantHour, hw.entries[0].hour);
        EXPECT_EQ(c.wantMinute, hw.entries[0].minute);
        ASSERT_FALSE(Events().empty());
        // Events pile up over the cases, so the last one belongs to this call.
        EXPECT_EQ(ZUVO_HW_EVENT_POWER_ON_ENABLED, Events().back().code);
    }
}

// An empty schedule is still written to the hardware, as a record with count and enabled both 0.
TEST(PowerLink, NoEnabledEntrySwitchesSchedulingOff)
{
    WriteFile("/dev/zuvobios", "");
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportuart2=\"YES\"\n");
    PowerOnList({Packed(0, 127, 6, 30)});
    ASSERT_EQ(0, ZUVOAutoPowerOnSet());
    ZUVO_AUTOPOWER_HW_SCHED hw = HardwareRecord();
    EXPECT_EQ(0, hw.count);
    EXPECT_EQ(0, hw.enabled);
    // "YES" is not "yes": the event goes through the device.
    auto events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ZUVO_HW_EVENT_POWER_ON_DISABLED, events[0].code);
    EXPECT_EQ(0, events[0].len);
}

TEST(PowerLink, AnEventTextIsReadNoFurtherThanItGoes)
{
    WriteFile("/dev/zuvobios", "");
    WriteFile("/.standin/bios/c0884b01.fail", "");
    EXPECT_EQ(-1, ZUVOHWEventSend(0x1234, 0, nullptr));
    // The failure file must go before the next calls, or their results would not show how the
    // arguments are handled.
    unlink("/.standin/bios/c0884b01.fail");
    EXPECT_EQ(-1, ZUVOHWEventSend(0x1234, 3, nullptr));
    // A negative length succeeds but records nothing, which is why two events are expected below,
    // not three.
    EXPECT_EQ(0, ZUVOHWEventSend(0x1234, -1, "x"));
    const char *shortText = "ab";
    // The stated length exceeds the string, so copying has to stop at the terminating zero; the
    // record still carries the length 100.
    EXPECT_EQ(0, ZUVOHWEventSend(0x1234, 100, shortText));
    std::string longText(200, 'z');
    EXPECT_EQ(0, ZUVOHWEventSend(0x4002, 200, longText.c_str()));
    auto events = Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ("ab", events[0].text);
    EXPECT_EQ(100, events[0].len);
    // The 200 characters are cut to 127, leaving room for the terminating zero in the 128-byte
    // field.
    EXPECT_EQ(std::string(127, 'z'), events[1].text);
}

TEST(PowerLinkSerial, EventsAsCommandBytesOnTheLine)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportuart2=\"yes\"\n");
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    ASSERT_EQ(0, symlink(ptsname(master), "/dev/ttyS1"));
    struct termios raw {};
    tcgetattr(master, &raw);
    // Raw mode keeps the terminal from echoing or translating bytes, so the master reads what was
    // sent.
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    zuvo::platform::SetSleepScale(1);
    // A code may give several bytes, as 0x5205 does. The single zero byte needs the counted
    // constructor, because a plain literal would end at it and compare as empty.
    const std::pair<int, std::string> cases[] = {
        {0x5701, "r"}, {0x5205, "LA1"}, {0x0812, "8"}, {0x1100, ";"}, {0x1234, std::string(1, '\0')}, {0x5301, "3"},
    };
    for (const auto &[code, bytes] : cases) {
        SCOPED_TRACE(code);
        ASSERT_EQ(0, ZUVOHWEventSend(code, 0, nullptr));
        char buf[16] = {};
        ssize_t n = read(master, buf, sizeof buf);
        EXPECT_EQ(bytes, std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
    }
    int slave = open("/dev/ttyS1", O_RDWR | O_NOCTTY);
    ASSERT_EQ(0, UART2Setup(slave));
    struct termios tio {};
    ASSERT_EQ(0, tcgetattr(slave, &tio));
    EXPECT_EQ(B9600, cfgetospeed(&tio));
    EXPECT_EQ(B9600, cfgetispeed(&tio));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), tio.c_cflag & CSIZE);
    EXPECT_EQ(0u, tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_EQ(0u, tio.c_lflag);
    EXPECT_EQ(-1, UART2Setup(-1));
    close(slave);

    unlink("/dev/ttyS1");
    // With the link gone the open fails with error 2, no such file, which the log line must show.
    EXPECT_EQ(-1, ZUVOHWEventSend(0x5700, 0, nullptr));
    EXPECT_TRUE(SyslogContains("open uart2 error, error=(2)"));
    close(master);
}

TEST(PowerLink, StandbyFollowsWakeOnLanAndTheSchedule)
{
    WriteFile("/dev/zuvobios", "");
    // Only the bits 0x12 change: cleared, 0xFF becomes 0xED; set, 0x01 becomes 0x13. With answer
    // "0" a schedule alone still sets them, while with "1" or no answer it clears them.
    struct Case {
        const char *name;
        const char *answer; // of the device's EuP request; NULL: no answer
        bool wolOnEth1;
        bool scheduled;
        int before, after;
    } cases[] = {
        {"device says leave it", "2", true, true, 0xFF, 0xFF},
        {"wake-on-LAN on the second port", "0", true, false, 0xFF, 0xED},
        {"standby allowed", "0", false, true, 0x00, 0x12},
        {"scheduled power-on", "1", false, true, 0xFF, 0xED},
        {"nothing scheduled", "1", false, false, 0x01, 0x13},
        {"device without an answer", nullptr, false, true, 0x12, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer != nullptr) {
            WriteFile("/.standin/bios/eup_mode", c.answer);
        } else {
            unlink("/.standin/bios/eup_mode");
        }
        WriteFile("/etc.defaults/zuvoinfo.conf", "maxlanport=\"2\"\nsupport_wol=\"yes\"\n");
        // The first port has "d" and only the second has "g", so the result depends on looking
        // beyond eth0.
        WriteFile("/etc/zuvoinfo.conf", c.wolOnEth1 ? "eth0_wol_options=\"d\"\neth1_wol_options=\"g\"\n" : "");
        PowerOnList({Packed(c.scheduled ? 1 : 0, 127, 6, 30)});
        WriteFile("/.standin/bios/superio", std::to_string(c.before));
        EXPECT_EQ(0, ZUVOEupStatusModify());
        EXPECT_EQ(c.after, std::atoi(ReadFile("/.standin/bios/superio").c_str()));
    }
    // No LAN port at all is an error.
    WriteFile("/etc.defaults/zuvoinfo.conf", "maxlanport=\"0\"\n");
    EXPECT_EQ(-1, ZUVOEupStatusModify());
}

// A kernel count above zero wins over the model's setting, a kernel count of 0 falls back to it,
// and with neither present the result is 1.
TEST(PowerLink, LanPortsFromTheKernelOrTheModel)
{
    EXPECT_EQ(1, ZUVOLanPortNumGet());
    WriteFile("/etc.defaults/zuvoinfo.conf", "maxlanport=\"4\"\n");
    EXPECT_EQ(4, ZUVOLanPortNumGet());
    WriteFile("/.standin/proc/sys/kernel/zuvo_internal_netif_num", "2\n");
    EXPECT_EQ(2, ZUVOLanPortNumGet());
    WriteFile("/.standin/proc/sys/kernel/zuvo_internal_netif_num", "0\n");
    EXPECT_EQ(4, ZUVOLanPortNumGet());
}
