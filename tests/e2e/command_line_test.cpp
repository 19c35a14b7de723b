// The program's modes apart from an update: the usage, a refused command line, the configuration migration of
// one start-up event and the version check of the system on the disks.
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/e2e_fixture.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"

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

// An appliance on which every migration step has what it works on, with the update medium on its volume.
class Migration : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        InstallSystem();
        LayOutMigrationAppliance(256ull << 20);
        MakeJuniorMedium();
        WriteUpdate();
    }
};

class ConfigEvent : public Migration, public testing::WithParamInterface<const char *> {};

// On an appliance that has what each step works on, the steps of the event run against the build of the
// given version file (3700) in the tables' order, first those of the first table, then those of the second;
// every one succeeds, so the mode exits 0, and no update stage runs.
TEST_P(ConfigEvent, RunsTheEventsStepsOfBothTablesInOrderAndNoUpdate)
{
    Lines before = Devices();
    const std::string event = GetParam();
    Outcome o = Run({"-c", event, "-p", "/etc.defaults/VERSION"});
    EXPECT_EQ(o.exitCode, 0);
    Lines expected = {"Start of the updater...",
                      "Original info before upgrade, kxoversion: 3700, smallfixnumber: 0, event: " + event};
    for (const std::string &line : MigrationLogFromBuild3700(event)) {
        expected.push_back(line);
    }
    EXPECT_EQ(o.syslog, expected);
    ExpectNoUpdateRun(o);
    EXPECT_EQ(Devices(), before);
}

INSTANTIATE_TEST_SUITE_P(Events, ConfigEvent,
                         testing::Values("before_network_start", "before_space_assemble", "before_tolvd_start",
                                         "before_service_start", "all"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             std::string name;
                             bool upper = true;
                             for (const char *p = i.param; *p != '\0'; ++p) {
                                 if (*p == '_') {
                                     upper = true;
                                 } else {
                                     name +=
                                         upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
                                     upper = false;
                                 }
                             }
                             return name;
                         });

// A step that fails fails the mode (255), and every later step of both tables still runs.
TEST_F(Migration, AFailedStepFailsTheModeAfterEveryStepRan)
{
    WriteFile("/etc/sysconfig/network", "NETWORKING=yes\n");
    Outcome o = Run({"-c", "before_network_start", "-p", "/etc.defaults/VERSION"});
    EXPECT_EQ(o.exitCode, 255);
    std::vector<std::string> steps;
    for (const std::string &line : o.syslog) {
        if (line.starts_with("update config for version") || line.starts_with("failed to exec") ||
            line.starts_with("[MigrateCheckInfoMaxLanPort]")) {
            steps.push_back(line);
        }
    }
    EXPECT_EQ(steps, (Lines{"update config for version: 3738", "failed to exec 3738",
                            "[MigrateCheckInfoMaxLanPort] Success !"}));
    ExpectNoUpdateRun(o);
}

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
