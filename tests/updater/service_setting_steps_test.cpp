#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kSnmpd[] = "/usr/zuvo/etc/snmpd.conf";
constexpr char kDdns[] = "/etc/ddns.conf";
constexpr char kSms[] = "/usr/zuvo/etc/zuvosms.conf";
constexpr char kNfs[] = "/etc/nfs/zuvo_nfs_conf";

// The DDNS service's sections before and after its move.
constexpr char kIntl[] = "ddnsnest.com";
constexpr char kChina[] = "ddnsnest.cn";

} // namespace

TEST(ServiceSettingSteps, SnmpCommunityLineIsAppendedOnlyWhileTheDaemonRuns)
{
    struct Case {
        const char *info;
        const char *expected;
    } cases[] = {
        {"runsnmpd=\"yes\"\n", "syscontact admin\n\nrocommunity kqwm localhost\n"},
        {"runsnmpd=\"no\"\n", "rocommunity kqwm localhost\n"},
        {"hostname=\"box\"\n", "rocommunity kqwm localhost\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info);
        WriteFile(kInfo, c.info);
        WriteFile(kSnmpd, "syscontact admin\n");
        EXPECT_EQ(UpdateSnmpCommunity(), 0);
        EXPECT_EQ(ReadFile(kSnmpd), c.expected);
    }
    // A second run while the daemon runs (the line is there already, or the run before was killed after
    // adding it) adds nothing; a line of another community does not count.
    WriteFile(kInfo, "runsnmpd=\"yes\"\n");
    EXPECT_EQ(UpdateSnmpCommunity(), 0);
    EXPECT_EQ(ReadFile(kSnmpd), "rocommunity kqwm localhost\n");
    WriteFile(kSnmpd, "rocommunity kqwm localhost2\n#rocommunity kqwm localhost\n");
    EXPECT_EQ(UpdateSnmpCommunity(), 0);
    EXPECT_EQ(ReadFile(kSnmpd),
              "rocommunity kqwm localhost2\n#rocommunity kqwm localhost\n\nrocommunity kqwm localhost\n");
}

TEST(ServiceSettingSteps, SnmpCommunityComesFromTheFactoryDefaultsWhenSet)
{
    WriteFile("/etc.defaults/zuvoinfo.conf", "snmpcommunity=\"h7Qz\"\n");
    MakeDirs("/usr/zuvo/etc");
    WriteFile(kInfo, "runsnmpd=\"no\"\n");
    EXPECT_EQ(UpdateSnmpCommunity(), 0);
    EXPECT_EQ(ReadFile(kSnmpd), "rocommunity h7Qz localhost\n");
}

// A community that is empty, blank or more than one word would make the line give access to other hosts (the
// agent takes the word after "rocommunity" as the community and the next one as the hosts it admits): it is
// refused, the file stays as it was, and the community never reaches the log.
TEST(ServiceSettingSteps, SnmpCommunityThatIsNotOneWordIsRefused)
{
    MakeDirs("/usr/zuvo/etc");
    WriteFile(kInfo, "runsnmpd=\"yes\"\n");
    // The agent also reads a word that starts with a quote up to the closing one, and takes the character after
    // a backslash (a blank too) into the word: "localhost" would then be part of the community.
    for (const char *setting :
         {"snmpcommunity=\"\"\n", "snmpcommunity=\"   \"\n", "snmpcommunity=\"se cret\"\n", "snmpcommunity=\"\tx\"\n",
          "snmpcommunity=\n", "snmpcommunity=secret\\\n", "snmpcommunity=\"se\\cret\"\n", "snmpcommunity='secret\n",
          "snmpcommunity=\"\"secret\"\n"}) {
        SCOPED_TRACE(setting);
        WriteFile("/etc.defaults/zuvoinfo.conf", setting);
        WriteFile(kSnmpd, "syscontact admin\n");
        ClearSyslog();
        EXPECT_EQ(UpdateSnmpCommunity(), -1);
        EXPECT_EQ(ReadFile(kSnmpd), "syscontact admin\n");
        EXPECT_TRUE(SyslogContains("Refuse the SNMP community of /etc.defaults/zuvoinfo.conf"));
        for (const std::string &t : SyslogTexts()) {
            EXPECT_EQ(t.find("se cret"), std::string::npos) << t;
        }
    }
}

TEST(ServiceSettingSteps, SnmpFileThatCannotBeOpenedFailsTheStep)
{
    RemoveTree("/usr/zuvo/etc");
    EXPECT_EQ(UpdateSnmpCommunity(), -1);
    EXPECT_TRUE(Logged("fail to open [/usr/zuvo/etc/snmpd.conf]! errno=2/No such file or directory"));
}

// A volume that takes no more bytes: the line does not reach the file, and the step must not report success.
TEST(ServiceSettingSteps, SnmpLineThatCannotBeWrittenFailsTheStep)
{
    const std::string before = "syscontact admin\n";
    for (const char *info : {"runsnmpd=\"yes\"\n", "runsnmpd=\"no\"\n"}) {
        SCOPED_TRACE(info);
        WriteFile(kInfo, info);
        WriteFile(kSnmpd, before);
        ClearSyslog();
        EXPECT_EQ(RunWithFileSizeLimit(before.size(), [] { return UpdateSnmpCommunity() == -1 ? 0 : 1; }), 0);
        EXPECT_TRUE(Logged("fail to write [/usr/zuvo/etc/snmpd.conf]! errno=27/File too large"));
    }
}

TEST(ServiceSettingSteps, DdnsHeartbeatIsSwitchedOnInTheOwnSectionOnly)
{
    struct Case {
        const char *content;
        bool changes;
    } cases[] = {
        {"[Quintara]\n\tusername=me\n[other]\n\tusername=x\n", true},
        {"[other]\n\tusername=x\n", false},
        {"[Quintara]\n[other]\n\tusername=x\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        WriteFile(kDdns, c.content);
        EXPECT_EQ(UpdateDDNSHeartbeat(), 0);
        if (c.changes) {
            EXPECT_EQ(SectionValue(kDdns, "Quintara", "enable_heartbeat"), "yes");
            EXPECT_EQ(SectionValue(kDdns, "Quintara", "username"), "me");
            EXPECT_EQ(SectionValue(kDdns, "other", "enable_heartbeat"), std::nullopt);
        } else {
            EXPECT_EQ(ReadFile(kDdns), c.content);
        }
    }
}

TEST(ServiceSettingSteps, DdnsSectionMovesToItsChinaName)
{
    WriteFile(kDdns, std::string("[Quintara]\n\tusername=q\n[") + kIntl + "]\n\tprovider=" + kIntl +
                         "\n\tusername=me\n\tpasswd=c2VjcmV0\n");
    EXPECT_EQ(UpdateDDNSConfDNSPod(), 0);
    EXPECT_EQ(SectionValue(kDdns, kChina, "provider"), kChina);
    EXPECT_EQ(SectionValue(kDdns, kChina, "username"), "me");
    EXPECT_EQ(SectionValue(kDdns, kChina, "passwd"), "c2VjcmV0");
    EXPECT_EQ(SectionValue(kDdns, kIntl, "username"), std::nullopt);
    EXPECT_EQ(SectionValue(kDdns, "Quintara", "username"), "q");
    EXPECT_TRUE(SyslogContains(std::string("Add section [") + kChina + "] Success"));
}

// A run cut short after the new section was added leaves both: the next run removes the old one, whose
// settings the new one holds, and nothing else.
TEST(ServiceSettingSteps, DdnsSectionMovedByARunCutShortLosesItsOldCopy)
{
    const std::string moved = std::string("[") + kChina + "]\n\tprovider=" + kChina + "\n\tusername=me\n";
    WriteFile(kDdns, std::string("[") + kIntl + "]\n\tprovider=" + kIntl + "\n\tusername=me\n" + moved);
    EXPECT_EQ(UpdateDDNSConfDNSPod(), 0);
    EXPECT_EQ(ReadFile(kDdns), moved);
}

TEST(ServiceSettingSteps, DdnsSectionStaysWhenThereIsNothingToMove)
{
    const std::string intl = std::string("[") + kIntl + "]\n\tusername=me\n";
    const std::string china = std::string("[") + kChina + "]\n\tusername=you\n";
    const std::string cases[] = {
        intl + china,
        "[Quintara]\n\tusername=q\n",
        std::string("[") + kIntl + "]\n[Quintara]\n\tusername=q\n",
    };
    for (const std::string &content : cases) {
        SCOPED_TRACE(content);
        WriteFile(kDdns, content);
        EXPECT_EQ(UpdateDDNSConfDNSPod(), 0);
        EXPECT_EQ(ReadFile(kDdns), content);
    }
}

// The old section, with the provider's password, goes only after the new one was written.
TEST(ServiceSettingSteps, DdnsSectionIsKeptWhenTheNewOneCannotBeWritten)
{
    const std::string content = std::string("[") + kIntl + "]\n\tusername=me\n\tpasswd=c2VjcmV0\n";
    WriteFile(kDdns, content);
    BindReadOnly("/etc");
    EXPECT_EQ(UpdateDDNSConfDNSPod(), 0);
    EXPECT_EQ(ReadFile(kDdns), content);
    EXPECT_TRUE(SyslogContains(std::string("Add section [") + kChina + "] Failed"));
}

TEST(ServiceSettingSteps, SmsProviderOrangeIsRetired)
{
    WriteFile(kSms, "[Orange]\n\tserver=\"Orange\"\n[zuvosms]\n\tsms_enable=\"yes\"\n\tserver=\"Orange\"\n"
                    "\tuser=\"me\"\n\tpasswd=\"c2VjcmV0\"\n\tphone=\"123\"\n");
    EXPECT_EQ(UpdateSmsProviderOrange(), 0);
    EXPECT_EQ(SectionValue(kSms, "Orange", "server"), std::nullopt);
    EXPECT_EQ(SectionValue(kSms, "zuvosms", "sms_enable"), "no");
    EXPECT_EQ(SectionValue(kSms, "zuvosms", "server"), "clickatell");
    EXPECT_EQ(SectionValue(kSms, "zuvosms", "user"), "");
    EXPECT_EQ(SectionValue(kSms, "zuvosms", "passwd"), "");
    EXPECT_EQ(SectionValue(kSms, "zuvosms", "phone"), "123");

    WriteFile(kSms, "[Orange]\n\tserver=\"Orange\"\n[zuvosms]\n\tserver=\"clickatell\"\n\tuser=\"me\"\n");
    EXPECT_EQ(UpdateSmsProviderOrange(), 0);
    EXPECT_EQ(ReadFile(kSms), "[zuvosms]\n\tserver=\"clickatell\"\n\tuser=\"me\"\n");
}

TEST(ServiceSettingSteps, SmsProviderStepFailsAtItsFirstFailedFileAction)
{
    RemoveTree(kSms);
    EXPECT_EQ(UpdateSmsProviderOrange(), -1);
    EXPECT_TRUE(SyslogContains("Failed to remove section [Orange] from /usr/zuvo/etc/zuvosms.conf[0x"));

    WriteFile(kSms, "[zuvosms]\n\tuser=\"me\"\n");
    EXPECT_EQ(UpdateSmsProviderOrange(), -1);
    EXPECT_TRUE(SyslogContains("Failed to get section value [server] from zuvosms in /usr/zuvo/etc/zuvosms.conf[0x"));

    // A file that may not grow: the removal of the absent section rewrites it as it was, the first new key fails.
    const std::string orange = "[zuvosms]\n\tserver=\"Orange\"\n";
    WriteFile(kSms, orange);
    EXPECT_EQ(RunWithFileSizeLimit(orange.size(), [] { return UpdateSmsProviderOrange() == -1 ? 0 : 1; }), 0);
    EXPECT_TRUE(
        SyslogContains("Failed to set section value [sms_enable] from zuvosms in /usr/zuvo/etc/zuvosms.conf[0x"));
    EXPECT_EQ(ReadFile(kSms), orange);
}

TEST(ServiceSettingSteps, NfsV4IsSwitchedOnOnlyWhereTheKeyIsMissing)
{
    struct Case {
        const char *content;
        const char *expected;
    } cases[] = {
        {"nfs_enable=yes\n", "nfs_enable=yes\nnfsv4_enable=yes\n"},
        {"nfs_enable=yes\nnfsv4_enable=no\n", "nfs_enable=yes\nnfsv4_enable=no\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        WriteFile(kNfs, c.content);
        EXPECT_EQ(UpdateNfsV4Conf(), 0);
        EXPECT_EQ(ReadFile(kNfs), c.expected);
    }
    RemoveTree(kNfs);
    EXPECT_EQ(UpdateNfsV4Conf(), 0);
    EXPECT_FALSE(Exists(kNfs));
}
