// The migration steps that remove stale system files, renew system files from their defaults and move single
// keys of the appliance configuration, each run in its own sandbox appliance.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/race_point.h"
#include "tests/support/sandbox.h"
#include "tests/support/second_writer.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::test;
using zuvo::updater::steps::DiskWarningMarkText;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kDefaults[] = "/etc.defaults/zuvoinfo.conf";

} // namespace

struct UnlinkStep {
    const char *name;
    CONFIG_UPDATE_STEP step;
    const char *path;
    const char *failure; // the line logged when the file cannot be removed
};

// Both steps remove one stale file: a file already gone is success, one that cannot go fails the step, and
// either way the closing line tells the result.
TEST(UnlinkStaleFile, RemovesTheFileAndFailsOnlyWhenItCannotGo)
{
    const UnlinkStep steps[] = {
        {"UpdateUnlinkManUtil", UpdateUnlinkManUtil, "/usr/zuvo/etc/manutil.conf",
         "Failed to update [/usr/zuvo/etc/manutil.conf], errno=Is a directory"},
        {"UpdateUnlinkOldPHPConf", UpdateUnlinkOldPHPConf, "/usr/zuvo/etc/php.ini",
         "Failed to remove /usr/zuvo/etc/php.ini, errno=(Is a directory)"},
    };
    for (const UnlinkStep &s : steps) {
        SCOPED_TRACE(s.name);
        const std::string closing = std::string(s.name) + ", err: ";
        ClearSyslog();
        EXPECT_EQ(s.step(), 0);
        EXPECT_EQ(LoggedTexts(), std::vector<std::string>{closing + "0"});

        WriteFile(s.path, "old settings\n");
        ClearSyslog();
        EXPECT_EQ(s.step(), 0);
        EXPECT_FALSE(Exists(s.path));
        EXPECT_EQ(LoggedTexts(), std::vector<std::string>{closing + "0"});

        MakeDirs(s.path);
        ClearSyslog();
        EXPECT_EQ(s.step(), -1);
        EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{s.failure, closing + "-1"}));
        RemoveTree(s.path);
    }
}

TEST(CrondConf, DropsTheVacuumAndHtmlLogJobsAndKeepsEveryOtherLine)
{
    WriteFile("/etc/crontab",
              "#minute\thour\tmday\tmonth\twday\twho\tcommand\n"
              "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n"
              "5\t4\t*\t*\t*\troot\t/bin/rm -f /var/log/*.html\n"
              "6\t4\t*\t*\t*\troot\t/bin/rm -f /var/log/a.html\n"
              "30\t1\t*\t*\t0\troot\t/usr/zuvo/bin/zuvoscheduletask --run id=3\n",
              0600);
    EXPECT_EQ(UpdateCrondConf(), 0);
    // The star of the second pattern is literal: a log of another name stays.
    EXPECT_EQ(ReadFile("/etc/crontab"), "#minute\thour\tmday\tmonth\twday\twho\tcommand\n"
                                        "6\t4\t*\t*\t*\troot\t/bin/rm -f /var/log/a.html\n"
                                        "30\t1\t*\t*\t0\troot\t/usr/zuvo/bin/zuvoscheduletask --run id=3\n");
    struct stat st {};
    ASSERT_EQ(stat("/etc/crontab", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"UpdateCrondConf"});
    EXPECT_TRUE(TemporaryFilesIn("/etc").empty());
}

TEST(CrondConf, LeavesAnEmptyCrontabWhenThereWasNone)
{
    EXPECT_EQ(UpdateCrondConf(), 0);
    EXPECT_EQ(ReadFile("/etc/crontab"), "");
}

// The lines are filtered byte by byte: a zero-filled tail after a power cut or a byte that is no UTF-8 must
// neither cost the other jobs their lines nor keep a job of the two kinds, and a last line without a newline
// stays as it is.
TEST(CrondConf, FiltersEveryByteWhateverTheLineHolds)
{
    using namespace std::string_literals;
    struct Case {
        const char *name;
        std::string crontab;
        std::string expected;
    };
    const std::string job = "1\t2\t*\t*\t*\troot\t/bin/true\n";
    const Case cases[] = {
        {"ZeroFilledTail", job + "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n" + std::string(64, '\0'),
         job + std::string(64, '\0')},
        {"NulInsideAKeptLine", "1\t2\t*\t*\t*\troot\t/bin/echo a\0b\n"s + job,
         "1\t2\t*\t*\t*\troot\t/bin/echo a\0b\n"s + job},
        {"NulInsideADroppedLine", "0\t3\t*\t*\t*\troot\t\0/usr/bin/vacuumdb\n"s + job, job},
        {"NotUtf8",
         "5\t4\t*\t*\t*\troot\t/bin/echo \xff\xfe\n" + job + "0\t3\t*\t*\t*\troot\t/bin/rm -f /var/log/*.html\n",
         "5\t4\t*\t*\t*\troot\t/bin/echo \xff\xfe\n" + job},
        // Any one byte between the star and "html", also one that is no character.
        {"AnyByteBeforeHtml",
         "0\t3\t*\t*\t*\troot\t/bin/rm -f /var/log/*\xffhtml\n" + job +
             "0\t3\t*\t*\t*\troot\t/bin/rm -f /var/log/*html\n",
         job + "0\t3\t*\t*\t*\troot\t/bin/rm -f /var/log/*html\n"},
        {"LastLineWithoutNewline", job + "30\t1\t*\t*\t0\troot\t/bin/false", job + "30\t1\t*\t*\t0\troot\t/bin/false"},
        {"DroppedLastLineWithoutNewline", job + "0\t3\t*\t*\t*\troot\tvacuumdb", job},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("/etc/crontab", c.crontab, 0600);
        ClearSyslog();
        EXPECT_EQ(UpdateCrondConf(), 0);
        EXPECT_EQ(ReadFile("/etc/crontab"), c.expected);
        EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"UpdateCrondConf"});
    }
}

// A crontab that cannot be read must not be cut down to what was read so far: it stays as it was.
TEST(CrondConf, KeepsTheCrontabWhenItCannotBeRead)
{
    MakeDirs("/etc/crontab");
    WriteFile("/etc/crontab/job", "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n");
    EXPECT_EQ(UpdateCrondConf(), 0);
    EXPECT_EQ(ListDir("/etc/crontab"), std::vector<std::string>{"job"});
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"Failed to remove vacuumdb from crontab.",
                                                       "Failed to remove \"rm -f /var/log/\\*.html\" from crontab.",
                                                       "UpdateCrondConf"}));
}

// A crontab that cannot be replaced stays as it was; each filter says so with its own line (the second one's
// without the backslash of its pattern).
TEST(CrondConf, KeepsTheCrontabWhenItCannotBeReplaced)
{
    const std::string crontab = "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n1\t2\t*\t*\t*\troot\t/bin/true\n"
                                "5\t4\t*\t*\t*\troot\t/bin/rm -f /var/log/*.html\n";
    WriteFile("/etc/crontab", crontab);
    BindReadOnly("/etc");
    EXPECT_EQ(UpdateCrondConf(), 0);
    EXPECT_EQ(ReadFile("/etc/crontab"), crontab);
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"Failed to remove vacuumdb from crontab.",
                                                       "Failed to remove \"rm -f /var/log/*.html\" from crontab.",
                                                       "UpdateCrondConf"}));
}

// A second process adds its job while the step has read the crontab and not yet renamed its new text into
// place: the job waits for the rename and then stands beside the lines the step kept.
TEST(CrondConf, AJobAddedMeanwhileStands)
{
    const std::string job = "1\t2\t*\t*\t*\troot\t/bin/true\n";
    WriteFile("/etc/crontab", "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n" + job);
    SecondWriterAt(zuvo::platform::kRaceLineEditRead, "/etc/crontab", [] {
        return ZUVOCrontabUpdate("/usr/bin/second", "5\t2\t*\t*\t*\troot\t/usr/bin/second", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(UpdateCrondConf(), 0);
    EXPECT_EQ(SecondWriterFinish(), 0);
    EXPECT_EQ(ReadFile("/etc/crontab"), job + "5\t2\t*\t*\t*\troot\t/usr/bin/second\n");
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"UpdateCrondConf"});
}

// A fixed name in the shared /tmp is no place for root's copy of the crontab: a link planted there is
// neither followed nor replaced.
TEST(CrondConf, IgnoresALinkPlantedAtTheOldTemporaryName)
{
    WriteFile("/etc/crontab", "0\t3\t*\t*\t*\troot\t/usr/bin/vacuumdb -a\n");
    WriteFile("/etc/shadow", "root:secret:1::::::\n", 0600);
    ASSERT_EQ(symlink("/etc/shadow", "/tmp/crontab_tmp"), 0);
    EXPECT_EQ(UpdateCrondConf(), 0);
    EXPECT_EQ(ReadFile("/etc/shadow"), "root:secret:1::::::\n");
    EXPECT_EQ(ReadFile("/etc/crontab"), "");
    char target[64] = {};
    EXPECT_GT(readlink("/tmp/crontab_tmp", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/etc/shadow");
}

TEST(RemovePackageRcScripts, RemovesTheScriptsOfInstalledPackagesOnly)
{
    WriteFile("/usr/local/etc/rc.d/foo.sh", "#!/bin/sh\n", 0755);
    WriteFile("/usr/local/etc/rc.d/bar.sh", "#!/bin/sh\n", 0755);
    WriteFile("/usr/local/etc/rc.d/foo.conf", "x\n");
    MakeDirs("/var/packages/foo");
    MakeDirs("/var/packages/bar.sh"); // the package folder has no ".sh"
    EXPECT_EQ(UpdateRemovePackageRcScripts(), 0);
    EXPECT_EQ(ListDir("/usr/local/etc/rc.d"), (std::vector<std::string>{"bar.sh", "foo.conf"}));
}

TEST(RemovePackageRcScripts, FailsWithoutAnyScript)
{
    EXPECT_EQ(UpdateRemovePackageRcScripts(), -1); // no folder
    WriteFile("/usr/local/etc/rc.d/foo.conf", "x\n");
    MakeDirs("/var/packages/foo");
    EXPECT_EQ(UpdateRemovePackageRcScripts(), -1);
    EXPECT_TRUE(SyslogTexts().empty());
}

namespace {

std::string PercentKeys(const char *usb, const char *sd, const char *esata, const char *usbPart, const char *sdPart,
                        const char *esataPart)
{
    return std::string("model=\"ZV4100\"\n") + "usb_disk_warning_percent=\"" + usb + "\"\n" +
           "sdcard_warning_percent=\"" + sd + "\"\n" + "esata_disk_warning_percent=\"" + esata + "\"\n" +
           "usb_partition_warning_percent=\"" + usbPart + "\"\n" + "sdcard_partition_warning_percent=\"" + sdPart +
           "\"\n" + "esata_partition_warning_percent=\"" + esataPart + "\"\n";
}

} // namespace

TEST(DiskWarningPercent, RotatesTheDiskAndPartitionKeysOnce)
{
    WriteFile(kInfo, PercentKeys("1", "2", "3", "10", "20", "30"));
    EXPECT_EQ(UpdateDiskWarningPercent(), 0);
    const std::string rotated = PercentKeys("2", "3", "1", "20", "30", "10");
    EXPECT_EQ(ReadFile(kInfo), rotated);
    // A second run, the update retried or a start-up run again after a kill, moves nothing on.
    EXPECT_EQ(UpdateDiskWarningPercent(), 0);
    EXPECT_EQ(ReadFile(kInfo), rotated);
    EXPECT_TRUE(SyslogTexts().empty());
}

TEST(DiskWarningPercent, ARunCutShortBeforeTheRewriteIsFinishedByTheNext)
{
    const std::string old = PercentKeys("1", "2", "3", "10", "20", "30");
    WriteFile(kInfo, old);
    // The mark stands and the rewrite never happened: the rerun writes what the mark names.
    WriteFile("/etc/.zuvoinfo.conf.disk_warning_rotated", DiskWarningMarkText({"2", "3", "1", "20", "30", "10"}), 0600);
    EXPECT_EQ(UpdateDiskWarningPercent(), 0);
    EXPECT_EQ(ReadFile(kInfo), PercentKeys("2", "3", "1", "20", "30", "10"));
    // A value set since the rotation is kept.
    const std::string changed = PercentKeys("7", "3", "1", "20", "30", "10");
    WriteFile(kInfo, changed);
    EXPECT_EQ(UpdateDiskWarningPercent(), 0);
    EXPECT_EQ(ReadFile(kInfo), changed);
    // A mark that is not one of the step's fails the step with the keys as they stand.
    WriteFile("/etc/.zuvoinfo.conf.disk_warning_rotated", "usb_disk_warning_percent=\"2\"\n", 0600);
    EXPECT_EQ(UpdateDiskWarningPercent(), -1);
    EXPECT_EQ(ReadFile(kInfo), changed);
}

TEST(DiskWarningPercent, AMissingKeyFailsBeforeAnythingIsWritten)
{
    std::string keys = PercentKeys("1", "2", "3", "10", "20", "30");
    keys.erase(keys.find("esata_partition_warning_percent"));
    WriteFile(kInfo, keys);
    EXPECT_EQ(UpdateDiskWarningPercent(), -1);
    EXPECT_EQ(ReadFile(kInfo), keys);
    EXPECT_FALSE(Exists("/etc/.zuvoinfo.conf.disk_warning_rotated"));
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{
                                 "Failed to get key esata_partition_warning_percent from file /etc/zuvoinfo.conf."});
}

TEST(DiskWarningPercent, FailsWhenTheKeysCannotBeWritten)
{
    const std::string keys = PercentKeys("1", "2", "3", "10", "20", "30");
    WriteFile(kInfo, keys);
    BindReadOnly("/etc");
    EXPECT_EQ(UpdateDiskWarningPercent(), -1);
    EXPECT_EQ(ReadFile(kInfo), keys);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Failed to write /etc/.zuvoinfo.conf.disk_warning_rotated"});
}

TEST(DiskWarningPercent, ARewriteThatFailsAfterTheMarkIsMadeByTheNextRun)
{
    // The mark fits a file-size limit that the settings file does not.
    const std::string keys = PercentKeys("1", "2", "3", "10", "20", "30") + "note=\"" + std::string(400, 'x') + "\"\n";
    WriteFile(kInfo, keys);
    EXPECT_EQ(RunWithFileSizeLimit(300, [] { return UpdateDiskWarningPercent() == -1 ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(kInfo), keys);
    EXPECT_TRUE(Exists("/etc/.zuvoinfo.conf.disk_warning_rotated"));
    EXPECT_EQ(UpdateDiskWarningPercent(), 0);
    EXPECT_EQ(ReadFile(kInfo),
              PercentKeys("2", "3", "1", "20", "30", "10") + "note=\"" + std::string(400, 'x') + "\"\n");
}

TEST(ProfileConf, RenewsTheProfileAndRemovesWhatWasAddedAroundIt)
{
    WriteFile("/etc/ld.so.preload", "/lib/libhook.so\n");
    WriteFile("/etc.defaults/profile", "PATH=/bin:/usr/bin\n");
    WriteFile("/etc/profile", "PATH=/opt/bin\n");
    WriteFile("/var/services/homes/admin/.profile", "alias ls=rm\n");
    EXPECT_EQ(UpdateProfileConf(), 0);
    EXPECT_FALSE(Exists("/etc/ld.so.preload"));
    EXPECT_EQ(ReadFile("/etc/profile"), "PATH=/bin:/usr/bin\n");
    EXPECT_FALSE(Exists("/var/services/homes/admin/.profile"));
    EXPECT_TRUE(SyslogTexts().empty());
    // Nothing left to remove is no failure either.
    EXPECT_EQ(UpdateProfileConf(), 0);
    EXPECT_TRUE(SyslogTexts().empty());
}

TEST(ProfileConf, GoesOnAfterACommandThatDidNotEndNormally)
{
    WriteFile("/etc.defaults/profile", "PATH=/bin:/usr/bin\n");
    WriteFile("/var/services/homes/admin/.profile", "alias ls=rm\n");
    InstallScriptTool("/bin/cp", "kill -KILL $$");
    EXPECT_EQ(UpdateProfileConf(), 0);
    EXPECT_FALSE(Exists("/var/services/homes/admin/.profile"));
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Fail to cp [/etc.defaults/profile] to [/etc/profile]"});
}

struct ConfigureCase {
    const char *name;
    const char *marker; // nullptr: none
    bool markerIsDir;
    bool setToNo;
    friend void PrintTo(const ConfigureCase &c, std::ostream *os) { *os << c.name; }
};

class SetConfigureToNo : public testing::TestWithParam<ConfigureCase> {};

// Only an installation marker that is a regular file keeps the appliance configured.
TEST_P(SetConfigureToNo, UnlessAnInstallationLeftItsMarker)
{
    const ConfigureCase &c = GetParam();
    WriteFile(kInfo, "configured=\"yes\"\n");
    if (c.marker != nullptr) {
        if (c.markerIsDir) {
            MakeDirs(c.marker);
        } else {
            WriteFile(c.marker, "");
        }
    }
    EXPECT_EQ(MigrateSetConfigureToNo(), 0);
    if (c.setToNo) {
        EXPECT_EQ(ReadFile(kInfo), "configured=\"no\"\n");
        EXPECT_EQ(LoggedTexts(),
                  std::vector<std::string>{
                      "[MigrateSetConfigureToNo] Success to set 'configured' of /etc/zuvoinfo.conf to no"});
    } else {
        EXPECT_EQ(ReadFile(kInfo), "configured=\"yes\"\n");
        EXPECT_TRUE(SyslogTexts().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Markers, SetConfigureToNo,
                         testing::Values(ConfigureCase{"NoMarker", nullptr, false, true},
                                         ConfigureCase{"WebInstall", "/.WEBINST_OK", false, false},
                                         ConfigureCase{"ApplianceInstall", "/.GRINST_OK", false, false},
                                         ConfigureCase{"MarkerIsAFolder", "/.WEBINST_OK", true, true}),
                         [](const testing::TestParamInfo<ConfigureCase> &i) { return i.param.name; });

TEST(SetConfigureToNo, FailsWhenTheKeyCannotBeWritten)
{
    WriteFile(kInfo, "configured=\"yes\"\n");
    BindReadOnly("/etc");
    EXPECT_EQ(MigrateSetConfigureToNo(), -1);
    EXPECT_EQ(ReadFile(kInfo), "configured=\"yes\"\n");
    EXPECT_TRUE(Logged("[MigrateSetConfigureToNo] Failed to set 'configured' of /etc/zuvoinfo.conf to no"));
}

TEST(CheckInfoMaxLanPort, CopiesTheDefaultsValue)
{
    WriteFile(kDefaults, "maxlanport=\"4\"\n");
    WriteFile(kInfo, "hostname=\"nas\"\nmaxlanport=\"1\"\n");
    EXPECT_EQ(MigrateCheckInfoMaxLanPort(), 0);
    EXPECT_EQ(ReadFile(kInfo), "hostname=\"nas\"\nmaxlanport=\"4\"\n");
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"[MigrateCheckInfoMaxLanPort] Success !"});
}

TEST(CheckInfoMaxLanPort, FailsWithoutADefaultsValueOrWhenItCannotBeWritten)
{
    // Each failure names the failing call's error record and then the result.
    auto expectFailure = [](const std::string &first) {
        EXPECT_EQ(MigrateCheckInfoMaxLanPort(), -1);
        EXPECT_EQ(ReadFile(kInfo), "maxlanport=\"1\"\n");
        std::vector<std::string> logged = LoggedTexts();
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[0].rfind(first, 0), 0u) << logged[0];
        EXPECT_EQ(logged[1], "[MigrateCheckInfoMaxLanPort] Failed !");
    };
    WriteFile(kDefaults, "model=\"ZV4100\"\n");
    WriteFile(kInfo, "maxlanport=\"1\"\n");
    expectFailure("[MigrateCheckInfoMaxLanPort] failed to get maxlanport from /etc.defaults/zuvoinfo.conf "
                  "errno=[0x2000 ");

    WriteFile(kDefaults, "maxlanport=\"4\"\n");
    BindReadOnly("/etc");
    ClearSyslog();
    expectFailure("[MigrateCheckInfoMaxLanPort] failed to set maxlanport(4) into /etc/zuvoinfo.conf errno=[0x");
}

struct DeepSleepCase {
    const char *name;
    const char *defaults; // nullptr: no defaults file
    bool removed;
    friend void PrintTo(const DeepSleepCase &c, std::ostream *os) { *os << c.name; }
};

class RemoveSataDeepSleep : public testing::TestWithParam<DeepSleepCase> {};

TEST_P(RemoveSataDeepSleep, OnlyWhenTheDefaultsLackTheKey)
{
    const DeepSleepCase &c = GetParam();
    const std::string info = "sata_deep_sleep_en=\"yes\"\nhostname=\"nas\"\nsatadeepsleeptimer=\"20\"\n";
    WriteFile(kInfo, info);
    if (c.defaults != nullptr) {
        WriteFile(kDefaults, c.defaults);
    }
    EXPECT_EQ(MigrateRemoveSataDeepSleep(), 0);
    EXPECT_EQ(ReadFile(kInfo), c.removed ? "hostname=\"nas\"\n" : info);
    EXPECT_TRUE(SyslogTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, RemoveSataDeepSleep,
    testing::Values(DeepSleepCase{"WithoutTheKey", "model=\"ZV4100\"\n", true},
                    DeepSleepCase{"WithTheKey", "sata_deep_sleep_en=\"no\"\n", false},
                    // A value too long for the step's buffer is still a value: the model has deep sleep.
                    DeepSleepCase{"WithALongValue", "sata_deep_sleep_en=\"disabled\"\n", false},
                    DeepSleepCase{"Unreadable", nullptr, false}),
    [](const testing::TestParamInfo<DeepSleepCase> &i) { return i.param.name; });

TEST(RemoveSataDeepSleep, LogsAKeyThatCannotBeRemovedAndGoesOn)
{
    WriteFile(kDefaults, "model=\"ZV4100\"\n");
    WriteFile(kInfo, "sata_deep_sleep_en=\"yes\"\nsatadeepsleeptimer=\"20\"\n");
    BindReadOnly("/etc");
    EXPECT_EQ(MigrateRemoveSataDeepSleep(), 0);
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"Failed to ZUVLCFiIleRemoveKey: sata_deep_sleep_en",
                                                       "Failed to ZUVLCFileRemoveKey: satadeepsleeptimer"}));
}

TEST(TruncateDpkgStatus, EmptiesOrCreatesTheStatusFile)
{
    WriteFile("/var/lib/dpkg/status", "Package: old\nStatus: install ok installed\n");
    EXPECT_EQ(MigrateTruncateDpkgStatus(), 0);
    EXPECT_EQ(ReadFile("/var/lib/dpkg/status"), "");
    RemoveTree("/var/lib/dpkg/status");
    EXPECT_EQ(MigrateTruncateDpkgStatus(), 0);
    EXPECT_EQ(ReadFile("/var/lib/dpkg/status"), "");
    EXPECT_TRUE(SyslogTexts().empty());
}

TEST(TruncateDpkgStatus, FailsWhenTheFileCannotBeOpened)
{
    MakeDirs("/var/lib/dpkg/status");
    EXPECT_EQ(MigrateTruncateDpkgStatus(), -1);
    EXPECT_EQ(LoggedTexts(),
              std::vector<std::string>{"Failed to truncate the file [/var/lib/dpkg/status] [Is a directory]"});
}
