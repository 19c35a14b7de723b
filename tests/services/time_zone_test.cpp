/*
 * Checks reading and setting the system time zone. Setting one name has to leave four places in
 * agreement: the /etc/localtime copy, the timezone key in zuvoinfo.conf, the short text in /etc/TZ
 * and the ZONE and UTC lines of the clock file. The tests write old values first, call the
 * function and read the places back, so a place left alone and a place written can be told apart.
 * A set call gives 1 for success and -1 for failure, while the read calls give 0 and -1.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoservices/time.h"

using namespace zuvo::test;

namespace {

const char kInfo[] = "/etc/zuvoinfo.conf";
const char kClock[] = "/etc/sysconfig/clock";
const char kOldClock[] = "ZONE=Timezone/Fiji\nUTC=false\nARC=false\n";

} // namespace

TEST(ZoneGet, ReportsTheSizeItNeeds)
{
    WriteFile(kInfo, "hostname=\"box\"\ntimezone=\"Berlin\"\n");
    int cb = 0;
    // A null buffer of size 0 only asks for the size: Berlin has 6 letters, and the closing zero
    // byte makes 7. A buffer of 6 is therefore one short, and the size is reported again with the
    // failure.
    EXPECT_EQ(ZUVOZoneGet(nullptr, 0, &cb), 0);
    EXPECT_EQ(cb, 7);
    char buf[7];
    cb = 0;
    EXPECT_EQ(ZUVOZoneGet(buf, 6, &cb), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(cb, 7);
    EXPECT_EQ(ZUVOZoneGet(buf, sizeof buf, &cb), 0);
    EXPECT_STREQ(buf, "Berlin");

    WriteFile(kInfo, "hostname=\"box\"\n");
    EXPECT_EQ(ZUVOZoneGet(buf, sizeof buf, &cb), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_NOT_FOUND);
    EXPECT_EQ(ZUVOZoneGet(buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(ZoneIsDayLightSaving, ReadsTheUtcKey)
{
    struct Case {
        const char *clock;
        int result;
        int flag;
    } cases[] = {
        {"UTC=TRUE\n", 0, 1}, {"UTC=true\n", 0, 1}, {"UTC=false\n", 0, 0}, {"UTC=yes\n", 0, 0}, {"ZONE=x\n", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clock);
        WriteFile(kClock, c.clock);
        // Neither 0 nor 1, so the check sees that the flag was written. With no UTC key the call
        // fails and still sets it to 0.
        int flag = 7;
        EXPECT_EQ(ZUVOZoneIsDayLightSaving(&flag), c.result);
        EXPECT_EQ(flag, c.flag);
    }
    EXPECT_EQ(ZUVOZoneIsDayLightSaving(nullptr), -1);
}

TEST(ZoneSet, WritesTheZoneIntoAllFourPlaces)
{
    const std::string dir = InstallZoneFolder();
    // The stored name can differ from the one asked for: Kwajalein is kept as Fiji in the key, the
    // clock file and the copied zone data, with the short text FJT-12.
    struct Case {
        const char *zone;
        int flag;
        const char *stored;
        const char *tz;
        const char *clock;
    } cases[] = {
        {"Berlin", 1, "Berlin", "CET-1CEST\n", "ZONE=Timezone/Berlin\nUTC=true\nARC=false\n"},
        {"Berlin", 0, "Berlin", "CET-1CEST\n", "ZONE=Timezone/Berlin\nUTC=false\nARC=false\n"},
        {"Kwajalein", 0, "Fiji", "FJT-12\n", "ZONE=Timezone/Fiji\nUTC=false\nARC=false\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        WriteFile(kInfo, "hostname=\"box\"\ntimezone=\"Fiji\"\n");
        WriteFile(kClock, kOldClock);
        WriteFile("/etc/TZ", "OLD\n");
        ASSERT_EQ(ZUVOZoneSet(c.zone, c.flag), 1);
        EXPECT_EQ(ReadFile("/etc/localtime"), ReadFile(dir + c.stored));
        EXPECT_EQ(KeyValue(kInfo, "timezone"), c.stored);
        EXPECT_EQ(KeyValue(kInfo, "hostname"), "box");
        EXPECT_EQ(ReadFile("/etc/TZ"), c.tz);
        EXPECT_EQ(ReadFile(kClock), c.clock);
        EXPECT_FALSE(Exists("/etc/sysconfig/clock.tmp"));
    }
}

// A name that names no regular file of the zone folder changes nothing: a missing zone, a symbolic link, and
// names that would reach files outside the folder.
TEST(ZoneSet, RefusesNamesOfNoZoneFile)
{
    InstallZoneFolder();
    WriteFile("/etc/secret", "not a zone\n");
    // The zone folder is /usr/share/zoneinfo/Timezone, four levels deep, so four steps up reach
    // the root and the third name would lead to /etc/secret.
    for (const char *zone :
         std::initializer_list<const char *>{"Mars", "Linked", "../../../../etc/secret", "/etc/secret", "", nullptr}) {
        SCOPED_TRACE(zone ? zone : "(null)");
        WriteFile(kInfo, "timezone=\"Fiji\"\n");
        WriteFile(kClock, kOldClock);
        WriteFile("/etc/localtime", "old");
        EXPECT_EQ(ZUVOZoneSet(zone, 0), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_EQ(ReadFile("/etc/localtime"), "old");
        EXPECT_EQ(KeyValue(kInfo, "timezone"), "Fiji");
        EXPECT_EQ(ReadFile(kClock), kOldClock);
    }
}

// An "/etc/localtime" that is a symbolic link into the zone folder is replaced by the copy; the zone file it
// pointed to keeps its own content.
TEST(ZoneSet, ReplacesALinkedLocaltimeWithoutWritingThroughIt)
{
    const std::string dir = InstallZoneFolder();
    const std::string fiji = ReadFile(dir + "Fiji");
    WriteFile(kClock, kOldClock);
    RemoveTree("/etc/localtime");
    ASSERT_EQ(symlink((dir + "Fiji").c_str(), "/etc/localtime"), 0);
    EXPECT_EQ(ZUVOZoneSet("Berlin", 0), 1);
    EXPECT_TRUE(ReadFile(dir + "Fiji") == fiji) << "the linked zone file was written over";
    struct stat st;
    // lstat looks at the entry itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat("/etc/localtime", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(ReadFile("/etc/localtime") == ReadFile(dir + "Berlin"));
}

// The four places must agree: one that could not be written fails the call instead of passing for success.
TEST(ZoneSet, APlaceThatCannotBeWrittenFailsTheCall)
{
    InstallZoneFolder();
    struct Case {
        const char *blocked; // made a folder holding a file, so that it can be neither written nor replaced
    } cases[] = {{"/etc/sysconfig/clock"}, {"/etc/TZ"}, {"/etc/zuvoinfo.conf"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.blocked);
        // The round before left one of these as a folder, where WriteFile could not put a file.
        for (const char *path : {kInfo, kClock, "/etc/TZ"}) {
            RemoveTree(path);
        }
        WriteFile(kInfo, "timezone=\"Fiji\"\n");
        WriteFile(kClock, kOldClock);
        WriteFile("/etc/TZ", "OLD\n");
        RemoveTree(c.blocked);
        WriteFile(std::string(c.blocked) + "/x", "");
        EXPECT_EQ(ZUVOZoneSet("Berlin", 0), -1);
        EXPECT_FALSE(Exists("/etc/sysconfig/clock.tmp"));
    }
}

TEST(ZoneSet, ZoneWithoutShortTextLeavesTzAlone)
{
    const std::string dir = InstallZoneFolder();
    // Other has zone data but no short text in tzlist. That is logged and does not fail the call,
    // so the old TZ text stays while the clock file gets the new name.
    WriteFile(dir + "Other", ReadFile(dir + "Fiji"));
    WriteFile("/etc/TZ", "OLD\n");
    WriteFile(kClock, kOldClock);
    EXPECT_EQ(ZUVOZoneSet("Other", 0), 1);
    EXPECT_EQ(ReadFile("/etc/TZ"), "OLD\n");
    EXPECT_EQ(ReadFile(kClock), "ZONE=Timezone/Other\nUTC=false\nARC=false\n");
    EXPECT_TRUE(SyslogContains("Failed to get the short zone [Other] from [/usr/share/zoneinfo/Timezone/tzlist]"));
}
