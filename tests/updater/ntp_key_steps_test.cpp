/*
 * Runs the two updater steps that carry the NTP switch in /etc/zuvoinfo.conf from run_ntpdate to
 * run_ntpd and from there to run_ntp_client. The steps share nothing but that file, so the second
 * finds the value only where the first has put it. Each test writes the file, runs the steps and
 * checks the return value, the resulting keys and, in most cases, the syslog.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";

} // namespace

// The two renames of the NTP switch, one release after the other, carry its value to the newest name.
TEST(NtpKeySteps, SwitchMovesThroughBothNames)
{
    for (const char *value : {"yes", "no"}) {
        SCOPED_TRACE(value);
        WriteFile(kInfo, std::string("hostname=\"box\"\nrun_ntpdate=\"") + value + "\"\nntp_server=\"pool\"\n");
        ClearSyslog();
        EXPECT_EQ(UpdateNtpToNtpd(), 0);
        EXPECT_EQ(KeyValue(kInfo, "run_ntpd"), value);
        EXPECT_EQ(KeyValue(kInfo, "run_ntpdate"), std::nullopt);
        EXPECT_TRUE(Logged("updater: UpdateNtpToNtpd, err=0"));

        // Reads the run_ntpd that the first step has just written. run_ntp_server has no older
        // name and becomes "no" whether the switch was "yes" or "no".
        EXPECT_EQ(UpdateNtpdToNtpClientServer(), 0);
        EXPECT_EQ(KeyValue(kInfo, "run_ntp_client"), value);
        EXPECT_EQ(KeyValue(kInfo, "run_ntpd"), std::nullopt);
        EXPECT_EQ(KeyValue(kInfo, "run_ntp_server"), "no");
        EXPECT_EQ(KeyValue(kInfo, "hostname"), "box");
        EXPECT_EQ(KeyValue(kInfo, "ntp_server"), "pool");
    }
}

TEST(NtpKeySteps, MissingSwitchIsNoFailure)
{
    const std::string info = "hostname=\"box\"\n";
    WriteFile(kInfo, info);
    EXPECT_EQ(UpdateNtpToNtpd(), 0);
    EXPECT_EQ(ReadFile(kInfo), info);
    EXPECT_TRUE(SyslogContains("Failed to get run_ntpdate in /etc/zuvoinfo.conf.[0x2000 "));

    // Without a switch to move, this step still adds run_ntp_server, while the first one leaves
    // the file byte for byte.
    EXPECT_EQ(UpdateNtpdToNtpClientServer(), 0);
    EXPECT_TRUE(SyslogContains("Failed to get run_ntpd in /etc/zuvoinfo.conf. [0x2000 "));
    EXPECT_EQ(ReadFile(kInfo), info + "run_ntp_server=\"no\"\n");
}

TEST(NtpKeySteps, SwitchThatCannotBeMovedFailsTheStep)
{
    // Both names are present so that each step finds its own key, although the first one moves
    // nothing.
    WriteFile(kInfo, "run_ntpdate=\"yes\"\nrun_ntpd=\"no\"\n");
    BindReadOnly("/etc");
    EXPECT_EQ(UpdateNtpToNtpd(), -1);
    EXPECT_TRUE(SyslogContains("Failed to add run_ntpd in /etc/zuvoinfo.conf.[0x"));
    // The old key is not removed once the new one could not be written.
    EXPECT_FALSE(SyslogContains("Failed to remove run_ntpdate in /etc/zuvoinfo.conf.[0x"));
    EXPECT_TRUE(Logged("updater: UpdateNtpToNtpd, err=-1"));

    // The failed client key does not end this step: it goes on to try run_ntp_server and logs that
    // failure as well.
    EXPECT_EQ(UpdateNtpdToNtpClientServer(), -1);
    EXPECT_TRUE(SyslogContains("Failed to add run_ntp_client in /etc/zuvoinfo.conf. [0x"));
    EXPECT_FALSE(SyslogContains("Failed to remove run_ntpd in /etc/zuvoinfo.conf. [0x"));
    EXPECT_TRUE(SyslogContains("Failed to add run_ntp_server in /etc/zuvoinfo.conf. [0x"));
    EXPECT_EQ(ReadFile(kInfo), "run_ntpdate=\"yes\"\nrun_ntpd=\"no\"\n");
}

// A file that may not grow takes no new key but would let the old one go: the switch must survive the failure.
TEST(NtpKeySteps, SwitchIsKeptWhenItsNewNameCannotBeWritten)
{
    struct Case {
        const char *from;
        int (*step)();
    } cases[] = {{"run_ntpdate", UpdateNtpToNtpd}, {"run_ntpd", UpdateNtpdToNtpClientServer}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        const std::string info = std::string("hostname=\"box\"\n") + c.from + "=\"yes\"\n";
        WriteFile(kInfo, info);
        auto step = c.step;
        // The limit is the file's present size, 33 bytes for run_ntpdate: a further run_ntpd="yes"
        // line needs 15 more and fails, while a file without the old line would fit. The lambda
        // turns the expected -1 into 0.
        EXPECT_EQ(RunWithFileSizeLimit(info.size(), [step] { return step() == -1 ? 0 : 1; }), 0);
        EXPECT_EQ(ReadFile(kInfo), info);
    }
}
