#include <gtest/gtest.h>
#include <string>

#include "platform/race_point.h"
#include "tests/support/sandbox.h"
#include "tests/support/second_writer.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/time.h"

using namespace zuvo::test;

namespace {

constexpr char kNtpConf[] = "/etc/ntp.conf";
constexpr char kPool[] = "/etc/ntp.conf.pool";
constexpr char kCrontab[] = "/etc/crontab";
const std::string kOtherJob = "10\t2\t*\t*\t*\troot\t/usr/zuvo/bin/other\n";
const std::string kCrontabText = "0\t3\t*\t*\t*\troot\t/usr/sbin/ntpdate -b pool\n" + kOtherJob;

} // namespace

// One preferred server line is left, at the end; the obsolete lines and the server-list include go.
TEST(NtpConfStep, LeavesOnePreferredServer)
{
    const std::string longServer = "server " + std::string(130, 'n');
    struct Case {
        const char *name;
        std::string before;
        std::string after;
    } cases[] = {
        {"prefer line kept",
         "# ntp\nserver a.example prefer\nrestrict default\nserver b.example\ndriftfile /var/lib/ntp/drift\n"
         "logfile /var/log/ntp\nfudge 127.127.1.0 stratum 10\nincludefile /etc/ntp.conf.pool\n",
         "# ntp\nrestrict default\nserver a.example prefer\n"},
        {"first server preferred", "server a.example\nserver b.example\n", "server a.example prefer\n"},
        {"commented prefer passed over", "#server old.example prefer\nserver a.example\n",
         "#server old.example prefer\nserver a.example prefer\n"},
        {"local clock", "restrict default\n", "restrict default\nserver 127.127.1.0 prefer\n"},
        // A server line too long to be read must not cost the daemon every server it has.
        {"unreadable server line", longServer + "\nserver b.example\n", longServer + "\nserver b.example\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kNtpConf, c.before);
        WriteFile(kPool, "server p.example\n");
        WriteFile(kCrontab, kCrontabText);
        EXPECT_EQ(UpdateNtpConf(), 0);
        EXPECT_EQ(ReadFile(kNtpConf), c.after);
        EXPECT_FALSE(Exists(kPool));
        EXPECT_EQ(ReadFile(kCrontab), kOtherJob);
    }
    EXPECT_TRUE(SyslogContains("Failed to get server line in /etc/ntp.conf.[0x0100 "));
}

TEST(NtpConfStep, WithoutNtpConfOnlyTheCrontabJobGoes)
{
    WriteFile(kCrontab, kCrontabText);
    WriteFile(kPool, "server p.example\n");
    EXPECT_EQ(UpdateNtpConf(), 0);
    EXPECT_EQ(ReadFile(kCrontab), kOtherJob);
    EXPECT_FALSE(Exists(kNtpConf));
    EXPECT_TRUE(Exists(kPool));

    WriteFile(kCrontab, kCrontabText);
    BindReadOnly("/etc");
    EXPECT_EQ(UpdateNtpConf(), 0);
    EXPECT_EQ(ReadFile(kCrontab), kCrontabText);
    EXPECT_TRUE(SyslogContains("Failed to remove ntpdate in /etc/crontab.[0x"));
}

// The preferred line is written together with the removal of the old servers: when that write fails, the
// daemon keeps the servers it had.
TEST(NtpConfStep, AFailedWriteOfThePreferredLineKeepsTheServers)
{
    const std::string before = "restrict default\nserver a.example\nserver b.example\n";
    WriteFile(kNtpConf, before);
    WriteFile(kCrontab, kOtherJob);
    // The new file ("server a.example prefer" in place of both lines) is longer than the limit, the old one not.
    const std::string after = "restrict default\nserver a.example prefer\n";
    ASSERT_GT(after.size() + 20, before.size());
    EXPECT_EQ(RunWithFileSizeLimit(after.size() - 1, [] { return UpdateNtpConf(); }), 0);
    EXPECT_EQ(ReadFile(kNtpConf), before);
    EXPECT_TRUE(SyslogContains("Failed to insert prefer server in /etc/ntp.conf."));
    EXPECT_EQ(UpdateNtpConf(), 0);
    EXPECT_EQ(ReadFile(kNtpConf), after);
}

// A second process adds a line while the step has read the servers and not yet renamed its new text into place:
// the line waits for the rename and then stands beside the preferred server.
TEST(NtpConfStep, ALineAddedMeanwhileStands)
{
    WriteFile(kNtpConf, "restrict default\nserver a.example\nserver b.example\n");
    WriteFile(kCrontab, kOtherJob);
    SecondWriterAt(zuvo::platform::kRaceLineEditRead, kNtpConf, [] {
        return ZUVOTimeNtpConfUpdate("restrict 10.0.0.0", "restrict 10.0.0.0 nomodify") == 0 ? 0 : 1;
    });
    EXPECT_EQ(UpdateNtpConf(), 0);
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile(kNtpConf), "restrict default\nserver a.example prefer\nrestrict 10.0.0.0 nomodify\n");
}
