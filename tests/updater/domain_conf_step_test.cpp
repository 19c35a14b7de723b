/*
 * Exercises MigrateCheckDomainConf, the update step that takes a domain member back to a plain
 * workgroup when the system has no domain support. A case starts from the fixture's joined state,
 * adds a defaults file and an smb.conf, runs the step, then reads back the settings file and
 * smb.conf. Several failing cases block one part of the step, check what was left behind and run
 * it again, because the settings and smb.conf must stay in a state from which a later run can
 * finish the leave.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/domain_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"

using namespace zuvo::test;

namespace {

constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kSamba[] = "/usr/zuvo/etc/rc.d/S80samba.sh";

// The getter's result must be positive for the value to count, so a key with an empty value, a
// missing key and a failed read all come back as "<absent>". The text is copied into the returned
// string before buf goes away.
std::string Info(const char *key)
{
    char buf[64] = {};
    return ZUVLCFileGetKeyValue(kInfo, key, buf, sizeof buf, 0) > 0 ? buf : "<absent>";
}

class DomainConfStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeDirs("/usr/zuvo/etc/private");
        InstallScriptTool(kSamba, "exit 0\n");
        StopWinbind();
        // The leave needs this file: removing it is how a case further down makes the leave fail.
        WriteFile("/etc/nsswitch.conf", "passwd: files winbind\nshadow: files winbind\ngroup: files winbind\n");
        // Both flags start as "yes", so a later "no" can only come from the step itself.
        WriteFile(kInfo, "domainjoined=\"yes\"\nenableduserhome=\"yes\"\n");
    }
};

TEST_F(DomainConfStep, OnlyAMemberWithoutDomainSupportLeaves)
{
    struct Case {
        const char *defaults;
        const char *security;
        // Serves twice: it is written as domainjoined before the run and expected back unchanged
        // after it.
        const char *joined;
    };
    // A workgroup server that records no membership; one with domain support whatever both records say.
    for (const Case &c : {Case{"supportdomain=\"yes\"\n", "ads", "yes"}, Case{"supportdomain=\"yes\"\n", "user", "yes"},
                          Case{"supportdomain=\"no\"\n", "user", "no"}, Case{"", "user", "no"}}) {
        SCOPED_TRACE(std::string(c.defaults) + c.security + c.joined);
        WriteFile(kInfo, std::string("domainjoined=\"") + c.joined + "\"\nenableduserhome=\"yes\"\n");
        WriteFile("/etc.defaults/zuvoinfo.conf", c.defaults);
        WriteSmbGlobal(c.security, "CORP", "CORP.EXAMPLE");
        const std::string before = ReadFile(kSmbConf);
        // Having nothing to do is a success, not an error, so the update carries on.
        EXPECT_EQ(MigrateCheckDomainConf(), 0);
        EXPECT_EQ(ReadFile(kSmbConf), before);
        EXPECT_EQ(Info("domainjoined"), c.joined);
        EXPECT_EQ(Info("enableduserhome"), "yes");
    }
    // The log is not cleared between the cases, so this shows that some case logged the skip, not
    // that each one did.
    EXPECT_TRUE(SyslogContains("Skip removing domain config (is_support: 1, is_enabled: 1)"));
}

TEST_F(DomainConfStep, MemberLeavesForTheWorkgroupAndLosesUserHomes)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportdomain=\"no\"\n");
    WriteSmbGlobal("domain", "CORP", "*");
    // An ASSERT, since the values read below say nothing if the step failed.
    ASSERT_EQ(MigrateCheckDomainConf(), 0);
    char buf[64] = {};
    ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "security", buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "user");
    ASSERT_GT(ZUVLCFileGetKeyValue(kSmbConf, "workgroup", buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "WORKGROUP");
    EXPECT_EQ(Info("domainjoined"), "no");
    EXPECT_EQ(Info("enableduserhome"), "no");
    EXPECT_TRUE(ToolCalls(kSamba).empty()) << "the file service is left alone before the services start";
    EXPECT_TRUE(SyslogContains("Success to removing config of domain"));
}

// A leave cut short once smb.conf names the workgroup, before the membership was recorded as ended: the next run
// finishes it, without leaving again.
TEST_F(DomainConfStep, ALeaveCutShortAfterSmbConfIsFinished)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportdomain=\"no\"\n");
    // smb.conf already looks as it does after a leave, while domainjoined is still "yes" from
    // SetUp. That mismatch is the unfinished state the step has to recognise.
    WriteSmbGlobal("user", "WORKGROUP");
    const std::string smbConf = ReadFile(kSmbConf);
    EXPECT_EQ(MigrateCheckDomainConf(), 0);
    EXPECT_EQ(Info("domainjoined"), "no");
    EXPECT_EQ(Info("enableduserhome"), "no");
    EXPECT_EQ(ReadFile(kSmbConf), smbConf);
    EXPECT_FALSE(Exists("/usr/zuvo/etc/smb.conf.bak")) << "no second leave";
}

// The user homes that cannot be switched off fail the step, which leaves nothing for the next run to miss.
TEST_F(DomainConfStep, UserHomesThatCannotBeSwitchedOffFailTheStep)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportdomain=\"no\"\n");
    WriteSmbGlobal("ads", "CORP", "CORP.EXAMPLE");
    // Makes the first rewrite of zuvoinfo.conf fail at its rename. As enableduserhome still reads
    // "yes" afterwards, the user homes are what that first rewrite switches off.
    WriteFile("/.standin/rewrite_fault/zuvoinfo.conf.rename", "1\n");
    EXPECT_EQ(MigrateCheckDomainConf(), -1);
    EXPECT_EQ(Info("enableduserhome"), "yes");
    EXPECT_TRUE(SyslogContains("Failed to removing config of domain"));
    RemoveTree("/.standin/rewrite_fault");
    EXPECT_EQ(MigrateCheckDomainConf(), 0);
    EXPECT_EQ(Info("domainjoined"), "no");
    EXPECT_EQ(Info("enableduserhome"), "no");
    char buf[64] = {};
    // This getter returns 0 on success, unlike ZUVLCFileGetKeyValue, where success is a positive
    // result.
    ASSERT_EQ(ZUVLCFileGetSectionValue(kSmbConf, "global", "security", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "user");
}

TEST_F(DomainConfStep, FailedLeaveFailsTheStepAndKeepsTheSettings)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportdomain=\"no\"\n");
    WriteSmbGlobal("domain", "CORP", "*");
    const std::string before = ReadFile(kSmbConf);
    ::unlink("/etc/nsswitch.conf");
    // With nsswitch.conf gone the leave fails. domainjoined must stay "yes", or a later run would
    // take the machine for a workgroup server and skip it.
    EXPECT_EQ(MigrateCheckDomainConf(), -1);
    EXPECT_EQ(ReadFile(kSmbConf), before);
    EXPECT_EQ(Info("domainjoined"), "yes");
    EXPECT_EQ(Info("enableduserhome"), "yes");
    EXPECT_TRUE(SyslogContains("Failed to removing config of domain"));
}

// The settings lock held by another process: the step fails before the leave, and a later run makes it whole.
TEST_F(DomainConfStep, TheSettingsLockHeldFailsTheStepBeforeTheLeave)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "");
    WriteSmbGlobal("domain", "CORP", "*");
    const std::string before = ReadFile(kSmbConf);
    zuvo::platform::SetSleepScale(1);
    {
        // The inner block bounds the lock's lifetime: the holder is destroyed at its end, so the
        // second run below finds the lock free.
        const LockHolder settings("lock_zuvoinfo", LOCK_EX);
        EXPECT_EQ(MigrateCheckDomainConf(), -1);
    }
    zuvo::platform::SetSleepScale(-1);
    EXPECT_EQ(ReadFile(kSmbConf), before);
    EXPECT_EQ(Info("domainjoined"), "yes");
    EXPECT_EQ(Info("enableduserhome"), "yes");
    EXPECT_EQ(MigrateCheckDomainConf(), 0);
    EXPECT_EQ(Info("domainjoined"), "no");
    EXPECT_EQ(Info("enableduserhome"), "no");
}

// The end of the membership that cannot be recorded fails the step; the flag kept beside smb.conf's workgroup
// lets the next run finish.
TEST_F(DomainConfStep, ALeaveThatCannotBeRecordedFailsTheStep)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "supportdomain=\"no\"\n");
    WriteSmbGlobal("user", "WORKGROUP");
    // Fails the second rewrite instead of the first. Together with the user home case this pins
    // the order: user homes go off first and domainjoined is written last, so an interrupted run
    // still reads as a member and is taken up again.
    WriteFile("/.standin/rewrite_fault/zuvoinfo.conf.rename", "2\n");
    EXPECT_EQ(MigrateCheckDomainConf(), -1);
    EXPECT_EQ(Info("domainjoined"), "yes");
    RemoveTree("/.standin/rewrite_fault");
    EXPECT_EQ(MigrateCheckDomainConf(), 0);
    EXPECT_EQ(Info("domainjoined"), "no");
    EXPECT_EQ(Info("enableduserhome"), "no");
}

} // namespace
