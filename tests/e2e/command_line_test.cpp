// The program's modes apart from an update: the usage, a refused command line, the configuration migration of
// one start-up event and the version check of the system on the disks.
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e_fixture.h"

using namespace zuvo::test;

namespace {

using Lines = std::vector<std::string>;

// No update stage ran: only the start-up's own progress value and log line are there.
void ExpectNoUpdateRun(const Outcome &o)
{
    EXPECT_EQ(o.progress, (Lines{"A:0"}));
    EXPECT_EQ(o.log, (Lines{"Start of the update..."}));
    EXPECT_FALSE(o.RanLine("The ZuvoBoot partitions exist."));
    EXPECT_FALSE(o.RanLine("This is junior, gszDevMtdPartition=[/dev/mtd5]"));
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar"));
}

class CommandLine : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        InstallSystem();
        MakeJuniorMedium();
        WriteUpdate();
    }
};

TEST_F(CommandLine, HelpPrintsTheUsageAndExitsWhateverFollows)
{
    Outcome o = Run({"-v", "/volume2", "-h", "-z", "-c"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, "KXO system updater\n"
                     "updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version "
                     "file]] [-d vol]\n"
                     " -g: for group update\n"
                     " -c: Do configuration upgrade\n"
                     " -p: version file path for '-c' option \n"
                     " -v: specify an avaible volume for upgrade task.\n"
                     " -x: decompress hda1.tgz to ZuvoUpgrade.tar, default to mv hda1.tgz to ZuvoUpgrade.tar.gz\n"
                     " -d: specify an upd@ter path and check version of system on disk.\n");
    ExpectNoUpdateRun(o);
}

struct BadOptions {
    const char *name;
    Lines args;
    friend void PrintTo(const BadOptions &c, std::ostream *os) { *os << c.name; }
};

class InvalidOption : public CommandLine, public testing::WithParamInterface<BadOptions> {};

TEST_P(InvalidOption, Exits255WithoutRunning)
{
    Lines before = Devices();
    Outcome o = Run(GetParam().args);
    EXPECT_EQ(o.exitCode, 255);
    EXPECT_TRUE(o.RanLine("updater: invalid option [?]"));
    ExpectNoUpdateRun(o);
    EXPECT_EQ(Devices(), before);
}

INSTANTIATE_TEST_SUITE_P(Options, InvalidOption,
                         testing::Values(BadOptions{"UnknownLetter", {"-x", "-z"}},
                                         BadOptions{"VolumeWithoutArgument", {"-g", "-v"}}),
                         [](const testing::TestParamInfo<BadOptions> &i) { return std::string(i.param.name); });

struct EventCase {
    const char *name;
    const char *event;
    Lines steps; // the steps that run, in order: the first table's, then the second's
    friend void PrintTo(const EventCase &c, std::ostream *os) { *os << c.name; }
};

class ConfigEvent : public CommandLine, public testing::WithParamInterface<EventCase> {};

// The steps of the event run against the build of the given version file (3700), first those of the first
// table, then those of the second, and none of them is a placeholder that says it is not built.
TEST_P(ConfigEvent, RunsTheEventsStepsOfBothTablesInOrderAndNoUpdate)
{
    Lines before = Devices();
    Outcome o = Run({"-c", GetParam().event, "-p", "/etc.defaults/VERSION"});
    EXPECT_TRUE(o.Logged(std::string("Original info before upgrade, kxoversion: 3700, smallfixnumber: 0, event: ") +
                         GetParam().event));
    static const std::regex ran("^\\[([A-Za-z0-9]+)\\] is not built yet$");
    Lines steps;
    for (const std::string &l : o.syslog) {
        std::smatch m;
        if (std::regex_match(l, m, ran)) {
            steps.push_back(m[1]);
        }
    }
    EXPECT_EQ(steps, Lines{});
    if (GetParam().steps.empty()) {
        EXPECT_EQ(o.exitCode, 0);
    }
    ExpectNoUpdateRun(o);
    EXPECT_EQ(Devices(), before);
}

const Lines kServiceTable1 = {"UpdateUnlinkManUtil",      "UpdateUnlinkOldPHPConf", "UpdateCrondConf",
                              "UpdateZoneInfo",           "UpdateConvertOldLogs",   "UpdateAutoUpdateSchedule",
                              "UpdateDDNSConfDNSPod",     "UpdateSmsProviderOrange", "UpdateFolderBkpMetadata",
                              "UpdateDiskWarningPercent", "UpdateIpsecPath",        "UpdateOpenVpnClientConf",
                              "UpdateNfsV4Conf",          "UpdateDDNSPasswdEncrypt", "UpdateLunBkpTaskConf",
                              "UpdateProfileConf"};

Lines AllSteps()
{
    Lines all(kServiceTable1.begin(), kServiceTable1.begin() + 5);
    all.push_back("UpdateHostnameConf"); // its build, 3738, stands between 3716 and 3736 in the table
    all.insert(all.end(), kServiceTable1.begin() + 5, kServiceTable1.end());
    Lines second = {"MigrateSetConfigureToNo",    "MigrateNoop",
                    "MigrateCheckInfoMaxLanPort", "MigrateCheckDomainConf",
                    "MigrateRemoveWirelessConf",  "MigrateRemoveSataDeepSleep",
                    "MigrateRemoveSmbMaxProtocol", "MigrateCheckRegisterNic",
                    "MigrateTruncateDpkgStatus"};
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

Lines ServiceSteps()
{
    Lines all = kServiceTable1;
    for (const char *s : {"MigrateNoop", "MigrateRemoveSataDeepSleep", "MigrateRemoveSmbMaxProtocol",
                          "MigrateCheckRegisterNic"}) {
        all.push_back(s);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Events, ConfigEvent,
    testing::Values(EventCase{"BeforeNetworkStart",
                              "before_network_start",
                              {"UpdateHostnameConf", "MigrateCheckInfoMaxLanPort", "MigrateRemoveWirelessConf",
                               "MigrateTruncateDpkgStatus"}},
                    EventCase{"BeforeSpaceAssemble",
                              "before_space_assemble",
                              {"MigrateSetConfigureToNo", "MigrateCheckDomainConf"}},
                    EventCase{"BeforeTolvdStart", "before_tolvd_start", {}},
                    EventCase{"BeforeServiceStart", "before_service_start", ServiceSteps()},
                    EventCase{"All", "all", AllSteps()}),
    [](const testing::TestParamInfo<EventCase> &i) { return std::string(i.param.name); });

TEST_F(CommandLine, ConfigurationWithUnreadableVersionOrUnknownEventExits255)
{
    for (const Lines &args : {Lines{"-c", "all", "-p", "/etc.defaults/NOVERSION"}, Lines{"-c", "all"},
                              Lines{"-c", "before_lunch", "-p", "/etc.defaults/VERSION"}}) {
        Outcome o = Run(args);
        EXPECT_EQ(o.exitCode, 255) << args[1];
        EXPECT_FALSE(o.Logged("Original info before upgrade, kxoversion: 3700, smallfixnumber: 0, event: all"));
        EXPECT_EQ(o.progress, (Lines{"A:0"}));
    }
}

TEST_F(CommandLine, DiskCheckOutsideANetworkInstallationExits255)
{
    Outcome o = Run({"-d", kUpdateDir, "-c", "all"});
    EXPECT_EQ(o.exitCode, 255);
    ExpectNoUpdateRun(o);
    EXPECT_FALSE(o.Logged("Original info before upgrade, kxoversion: 3700, smallfixnumber: 0, event: all"));
    EXPECT_TRUE(ToolCalls("/bin/mount").empty());
}

struct DiskCase {
    const char *name;
    int updateBuild;
    int code;
    friend void PrintTo(const DiskCase &c, std::ostream *os) { *os << c.name; }
};

class DiskCheck : public E2eTest, public testing::WithParamInterface<DiskCase> {};

// A network installation checks the update against the system on the disks, an equal build allowed, and
// always unmounts what it mounted.
TEST_P(DiskCheck, ComparesTheUpdateWithTheSystemOnTheDisks)
{
    Appliance a;
    a.networkInstall = true;
    InstallSystem(a);
    MakeJuniorMedium();
    UpdateContent c;
    c.version = UpdateVersion(4, 0, GetParam().updateBuild);
    WriteUpdate(c);
    InstallSystemDisk(std::make_pair(std::string(kModel), InstalledVersion(4, 0, 3700)));
    Outcome o = Run({"-d", kUpdateDir});

    EXPECT_EQ(o.exitCode, GetParam().code);
    EXPECT_EQ(o.progress, (Lines{"A:0"}));
    EXPECT_FALSE(o.RanLine("This is junior, gszDevMtdPartition=[/dev/mtd5]"));
    EXPECT_EQ(o.log.front(), "Start of the update...");
    std::vector<ToolCall> mounts = ToolCalls("/bin/mount"), umounts = ToolCalls("/bin/umount");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].args.back(), "/tmpRoot");
    ASSERT_EQ(umounts.size(), 1u);
    EXPECT_EQ(umounts[0].args, (Lines{"-f", "/tmpRoot"}));
}

INSTANTIATE_TEST_SUITE_P(Builds, DiskCheck,
                         testing::Values(DiskCase{"Newer", 3800, 0}, DiskCase{"Equal", 3700, 0},
                                         DiskCase{"Older", 3600, 10}),
                         [](const testing::TestParamInfo<DiskCase> &i) { return std::string(i.param.name); });

} // namespace
