/*
 * Checks reading and writing of two zuvoinfo.conf files, and the value files that single keys are
 * copied to in /tmp. A test writes the input files, makes the call, then compares the return
 * value, the error code from ZUVLCErrGet and the bytes left on disk. Failure cases also check that
 * the earlier file content survives. Locks, child processes and planted files stand in for other
 * programs working on the same paths.
 */
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "tests/support/appliance_info.h"
#include "tests/support/foreign_file.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"

using namespace zuvo::test;

namespace {

// The support and maxdisks getters are tested against this file, while setting a key and copying
// it to /tmp work on kInfo.
constexpr const char kDefaults[] = "/etc.defaults/zuvoinfo.conf";
constexpr const char kInfo[] = "/etc/zuvoinfo.conf";

} // namespace

struct SupportCase {
    const char *name;
    // Holds a whole line with its own newline, because the test appends it to the file as it
    // stands.
    const char *line; // NULL: the key is absent
    int expected;
    // GoogleTest finds this friend by argument-dependent lookup and prints the row's name instead
    // of the struct's raw bytes.
    friend void PrintTo(const SupportCase &c, std::ostream *os) { *os << c.name; }
};

class ConfSupportCheck : public testing::TestWithParam<SupportCase> {};

TEST_P(ConfSupportCheck, IsYesIgnoringCaseAfterTrimming)
{
    const auto &c = GetParam();
    // The maxdisks line keeps the file present and filled even in the Absent row, so that row
    // tests a missing key and not a missing file.
    WriteFile(kDefaults, std::string("maxdisks=\"4\"\n") + (c.line != nullptr ? c.line : ""));
    EXPECT_EQ(ZUVLCConfSupportCheck("supportfeature"), c.expected);
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ConfSupportCheck,
                         testing::Values(SupportCase{"Yes", "supportfeature=\"yes\"\n", 1},
                                         SupportCase{"CapitalY", "supportfeature=\"Yes\"\n", 1},
                                         SupportCase{"TrailingBlanksAreTrimmed", "supportfeature=\"yes\"   \n", 1},
                                         SupportCase{"No", "supportfeature=\"no\"\n", 0},
                                         SupportCase{"LongerValueIsNotYes", "supportfeature=\"yesyes\"\n", 0},
                                         SupportCase{"Empty", "supportfeature=\"\"\n", 0},
                                         SupportCase{"Absent", nullptr, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// A plain TEST can share this suite name because the parameterised tests are registered under
// "Cases/ConfSupportCheck".
TEST(ConfSupportCheck, NullKeyIsNo)
{
    EXPECT_EQ(ZUVLCConfSupportCheck(nullptr), 0);
}

TEST(ConfMaxDisks, ReadsTheNumberOrGivesZeroAndLogs)
{
    WriteApplianceInfo(kDefaults, {{"maxdisks", "12"}});
    EXPECT_EQ(ZUVLCConfMaxDisksGet(), 12);
    WriteApplianceInfo(kDefaults, {{"other", "1"}});
    EXPECT_EQ(ZUVLCConfMaxDisksGet(), 0);
    bool logged = false;
    // One matching line among all those logged is enough, but it must have priority LOG_ERR and
    // name both the file and the key.
    for (const auto &l : SyslogLines()) {
        logged |= l.priority == LOG_ERR && l.text.find(" Failed to ZUVLCFileGetKeyValue(/etc.defaults/zuvoinfo.conf,"
                                                       "maxdisks)") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(ConfSupportRaid, AsksTheToolOncePerProcessAndKeepsTheAnswer)
{
    InstallGetKeyValueTool();
    WriteApplianceInfo(kDefaults, {{"supportraid", "YES"}, {"supportraidgroup", "no"}});
    EXPECT_EQ(ZUVLCConfSupportRaid(), 1);
    EXPECT_EQ(ZUVLCConfSupportRaidGroup(), 0);
    // Both values are swapped, so a second look at the file would turn 1 and 0 into 0 and 1.
    // Unchanged answers show that each key's first result is kept.
    WriteApplianceInfo(kDefaults, {{"supportraid", "no"}, {"supportraidgroup", "yes"}});
    EXPECT_EQ(ZUVLCConfSupportRaid(), 1);
    EXPECT_EQ(ZUVLCConfSupportRaidGroup(), 0);

    auto calls = ToolCalls("/bin/get_key_value");
    // Four calls must give two tool runs, one per key. The assertion stops the test here because
    // the lines below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{kDefaults, "supportraid"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{kDefaults, "supportraidgroup"}));
}

// Needs a process in which ZUVLCConfSupportRaid has not yet been called: the 1 kept by the test
// above would otherwise be returned here.
TEST(ConfSupportRaid, MissingToolMeansNoRaidForTheProcess)
{
    WriteApplianceInfo(kDefaults, {{"supportraid", "yes"}});
    EXPECT_EQ(ZUVLCConfSupportRaid(), 0);
    // The failed first attempt is remembered as 0 too, so a tool that turns up later is not run at
    // all.
    InstallGetKeyValueTool();
    EXPECT_EQ(ZUVLCConfSupportRaid(), 0);
    EXPECT_TRUE(ToolCalls("/bin/get_key_value").empty());
}

TEST(InfoSetKeyValue, WritesQuotedValuesUnderTheLock)
{
    // The last line has no newline on purpose: the appended timezone must start on a line of its
    // own and not run on from "enu".
    WriteFile(kInfo, "hostname=\"old\"\nlanguage=\"enu\"");
    ASSERT_EQ(ZUVLCINFOSetKeyValue("hostname", "new name"), 0);
    ASSERT_EQ(ZUVLCINFOSetKeyValue("timezone", "Taipei"), 0);
    EXPECT_EQ(ReadFile(kInfo), "hostname=\"new name\"\nlanguage=\"enu\"\ntimezone=\"Taipei\"\n");
    // The lock was given back.
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 0), 0);
    ZUVLCFileUnlock(0x800);

    EXPECT_EQ(ZUVLCINFOSetKeyValue(nullptr, "x"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    // Written out unchecked, this value would close its quote and add a supportraid line of its
    // own.
    EXPECT_EQ(ZUVLCINFOSetKeyValue("supportx", "no\"\nsupportraid=\"yes"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ReadFile(kInfo), "hostname=\"new name\"\nlanguage=\"enu\"\ntimezone=\"Taipei\"\n");
}

TEST(InfoSetKeyValue, FailsWhileAnotherProcessHoldsTheLockLeavingTheFile)
{
    WriteFile(kInfo, "hostname=\"old\"\n");
    // The child reports its lock result through ready, then waits on done until the parent closes
    // the write end.
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Without this the child would itself keep the write end open, its read would never see
        // end of file, and waitpid below would hang.
        close(done[1]);
        char c = ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 0) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    close(done[0]);
    char c = 0;
    // Blocks until the child has tried the lock, so the set below is sure to meet a lock already
    // held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(ZUVLCINFOSetKeyValue("hostname", "new"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0400);
    EXPECT_EQ(ReadFile(kInfo), "hostname=\"old\"\n");
    close(done[1]);
    waitpid(pid, nullptr, 0);
}

TEST(InfoSetKeyValue, FailedSetKeepsItsCodeAndReleasesTheLock)
{
    MakeDirs(kInfo); // a directory where the file should be
    EXPECT_EQ(ZUVLCINFOSetKeyValue("hostname", "new"), -1);
    // The code and file name must still be those of the failed rewrite, not overwritten while the
    // lock is given back.
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_STREQ(ZUVLCErrGetFile(), "file_rewrite.cpp");
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 0), 0);
    ZUVLCFileUnlock(0x800);
}

TEST(InfoValueFile, CopiesTheBareValueAndReadsItBack)
{
    WriteApplianceInfo(kInfo, {{"hostname", "zuvo nas"}, {"empty", ""}});
    ASSERT_EQ(ZUVLCINFOCopyKeyValToTmp("hostname"), 0);
    EXPECT_EQ(ReadFile("/tmp/hostname"), "zuvo nas");
    EXPECT_FALSE(Exists("/tmp/hostname.tmp"));
    char buf[64] = "?";
    ASSERT_EQ(ZUVLCINFOGetKeyValFromTmp("hostname", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "zuvo nas");
    // Four characters and the terminator fit, so "zuvo nas" is cut to "zuvo" and the call still
    // succeeds.
    char small[5];
    ASSERT_EQ(ZUVLCINFOGetKeyValFromTmp("hostname", small, sizeof small), 0);
    EXPECT_STREQ(small, "zuvo");

    EXPECT_EQ(ZUVLCINFOCopyKeyValToTmp("empty"), -1);
    EXPECT_EQ(ZUVLCINFOCopyKeyValToTmp("absent"), -1);
    EXPECT_FALSE(Exists("/tmp/empty"));
    // Cleared first so that the 0 below proves a missing value file sets no error code, unlike the
    // zero-sized buffer, which gives 0x0D00.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCINFOGetKeyValFromTmp("absent", buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0);
    EXPECT_EQ(ZUVLCINFOGetKeyValFromTmp("hostname", buf, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST(InfoValueFile, RefusesKeysThatLeaveTmpAndLinksPlantedThere)
{
    // The bad keys really exist in the file, so their refusal comes from the key itself and not
    // from a failed lookup.
    WriteApplianceInfo(kInfo, {{"../etc/passwd", "x"}, {std::string(60, 'k'), "x"}, {"hostname", "nas"}});
    EXPECT_EQ(ZUVLCINFOCopyKeyValToTmp("../etc/passwd"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVLCINFOCopyKeyValToTmp(std::string(60, 'k').c_str()), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    char buf[16];
    EXPECT_EQ(ZUVLCINFOGetKeyValFromTmp("../etc/zuvoinfo.conf", buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

}

// Whatever stands at the old fixed temporary name, or at the value file's name, is neither written through,
// waited on nor trusted: the value file is written all the same, and the planted file's target is kept.
TEST(InfoValueFile, NamesPlantedInTmpAreNeitherFollowedNorWaitedOn)
{
    WriteApplianceInfo(kInfo, {{"hostname", "nas"}});
    struct Plant {
        const char *name;
        // An ASSERT inside a row's lambda leaves only that lambda; the loop body carries on after
        // a failed plant.
        std::function<void()> plant;
    } plants[] = {
        {"LinkAtTemporaryName", [] { ASSERT_EQ(symlink("/etc/victim", "/tmp/hostname.tmp"), 0); }},
        {"HardLinkAtTemporaryName", [] { ASSERT_EQ(link("/tmp/victim", "/tmp/hostname.tmp"), 0); }},
        {"FifoAtTemporaryName", [] { ASSERT_EQ(mkfifo("/tmp/hostname.tmp", 0666), 0); }},
        {"LeftByAKilledRun", [] { WriteFile("/tmp/hostname.tmp", "half"); }},
        {"HardLinkAtValueName", [] { ASSERT_EQ(link("/tmp/victim", "/tmp/hostname"), 0); }},
    };
    for (const Plant &p : plants) {
        // Both names must be free before each row, since symlink, link and mkfifo fail on a name
        // that exists.
        RemoveTree("/tmp/hostname.tmp");
        RemoveTree("/tmp/hostname");
        WriteFile("/etc/victim", "keep");
        WriteFile("/tmp/victim", "keep");
        p.plant();
        // Opening a FIFO can block for good; the alarm then kills the child, and the test reports
        // a failure instead of hanging.
        int rc = RunInChild([] {
            alarm(5);
            return ZUVLCINFOCopyKeyValToTmp("hostname") == 0 ? 0 : 1;
        });
        EXPECT_EQ(rc, 0) << p.name;
        EXPECT_EQ(ReadFile("/tmp/hostname"), "nas") << p.name;
        EXPECT_EQ(ReadFile("/etc/victim"), "keep") << p.name;
        // In the HardLinkAtValueName row both names start as one file, so "nas" in one and "keep"
        // in the other shows that the name was replaced and the old file not written.
        EXPECT_EQ(ReadFile("/tmp/victim"), "keep") << p.name;
        EXPECT_TRUE(TemporaryFilesIn("/tmp").empty()) << p.name;
    }
}

// What is put in place of root's value file between the look and the open is not read, and stays.
TEST(InfoValueFile, AFileSwappedBeforeTheOpenIsNotRead)
{
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        WriteFile("/tmp/hostname", "nas");
        // Must be set up after the value file is written and before the read, which would
        // otherwise succeed with "nas".
        RacePlant race(kind, "/tmp/hostname", "planted");
        char buf[64] = "?";
        EXPECT_EQ(ZUVLCINFOGetKeyValFromTmp("hostname", buf, sizeof buf), -1);
        // Confirms that the swap took place, so that the -1 above can be put down to it.
        EXPECT_TRUE(race.Done());
        EXPECT_TRUE(StillPlanted(kind, "/tmp/hostname", "planted"));
        Unplant(kind, "/tmp/hostname");
    }
}

// A file of another user at the old fixed temporary name is neither written nor trusted.
TEST(InfoValueFile, AFileOfAnotherUserAtTheTemporaryNameIsLeftAlone)
{
    if (!HaveForeignFile()) {
        GTEST_SKIP() << "needs the launcher to run as the real root";
    }
    WriteApplianceInfo(kInfo, {{"hostname", "nas"}});
    PlantForeignFile("/tmp/hostname.tmp");
    EXPECT_EQ(ZUVLCINFOCopyKeyValToTmp("hostname"), 0);
    EXPECT_EQ(ReadFile("/tmp/hostname"), "nas");
    EXPECT_EQ(ReadFile(kForeignFile), "foreign\n");
}

TEST(InfoValueFile, FailedWriteLeavesTheOldValueFile)
{
    WriteApplianceInfo(kInfo, {{"hostname", std::string(40, 'n')}});
    WriteFile("/tmp/hostname", "old");
    // The 40-byte value cannot fit under the 10-byte limit, so the write fails partway. The
    // callback returns 0 for the expected failure, and "old" must still be there in full.
    int r = RunWithFileSizeLimit(10, [] { return ZUVLCINFOCopyKeyValToTmp("hostname") == -1 ? 0 : 1; });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ReadFile("/tmp/hostname"), "old");
    EXPECT_FALSE(Exists("/tmp/hostname.tmp"));
}
