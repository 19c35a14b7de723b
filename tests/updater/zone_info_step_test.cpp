#include <gtest/gtest.h>
#include <string>
#include <syslog.h>

#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kClock[] = "/etc/sysconfig/clock";

bool LoggedAt(int priority, const std::string &text)
{
    for (const SyslogLine &l : SyslogLines()) {
        if (l.priority == priority && l.text == text) {
            return true;
        }
    }
    return false;
}

} // namespace

// The configured zone is set again with its daylight-saving flag, from the zone files of the new release.
TEST(ZoneInfoStep, SetsTheConfiguredZoneAgain)
{
    const std::string dir = InstallZoneFolder();
    for (const char *utc : {"true", "false"}) {
        SCOPED_TRACE(utc);
        WriteFile(kInfo, "timezone=\"Berlin\"\n");
        WriteFile(kClock, std::string("ZONE=Timezone/Berlin\nUTC=") + utc + "\nARC=false\n");
        WriteFile("/etc/localtime", "from the old release");
        EXPECT_EQ(UpdateZoneInfo(), 0);
        EXPECT_EQ(ReadFile("/etc/localtime"), ReadFile(dir + "Berlin"));
        EXPECT_EQ(ReadFile(kClock), std::string("ZONE=Timezone/Berlin\nUTC=") + utc + "\nARC=false\n");
        EXPECT_TRUE(LoggedAt(LOG_WARNING, "update zoneinfo: Berlin"));
    }
    // No clock file: the flag counts as 0.
    RemoveTree(kClock);
    EXPECT_EQ(UpdateZoneInfo(), 0);
    EXPECT_EQ(ReadFile(kClock), "ZONE=Timezone/Berlin\nUTC=false\nARC=false\n");
}

TEST(ZoneInfoStep, FailsWhenTheZoneCannotBeReadOrSet)
{
    InstallZoneFolder();
    WriteFile(kInfo, "hostname=\"box\"\n");
    EXPECT_EQ(UpdateZoneInfo(), -1);
    EXPECT_TRUE(Logged("get timezone failed"));

    // A name longer than the first buffer is read again at its full length; no such zone file exists.
    const std::string longZone(300, 'z');
    WriteFile(kInfo, "timezone=\"" + longZone + "\"\n");
    EXPECT_EQ(UpdateZoneInfo(), -1);
    EXPECT_TRUE(LoggedAt(LOG_WARNING, "update zoneinfo: " + longZone));
    EXPECT_TRUE(Logged("set timezone failed"));
}
