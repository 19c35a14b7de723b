/*
 * Checks how the HA state is decided and how the gateway to the HA library answers when HA is off
 * or the library cannot be loaded. The state comes from two flag files under /tmp first and from
 * the settings support_ha and runha only when no valid flag is there. A negative answer leaves a
 * file that decides the next call, so the order of settings, calls and unlinks within a test
 * matters. The priority test at the end does not depend on that state.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"
#include "tests/support/planted_name.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/ha.h"

using namespace zuvo::test;

namespace {

TEST(HARunning, NegativeAnswerIsKeptInTheFlagFile)
{
    EXPECT_EQ(ZUVOHAIsRunning(), 0);
    EXPECT_TRUE(Exists("/tmp/.ha.not.running"));
    SetDefaultsKey("support_ha", "yes");
    SetConfigKey("runha", "yes");
    EXPECT_EQ(ZUVOHAIsRunning(), 0) << "answered from the flag file";
}

TEST(HARunning, BothKeysYesInAnyCaseMeanRunningWithoutAFlagFile)
{
    SetDefaultsKey("support_ha", "YES");
    SetConfigKey("runha", "Yes");
    EXPECT_EQ(ZUVOHAIsRunning(), 1);
    EXPECT_FALSE(Exists("/tmp/.ha.not.running"));
    // The settings go to no only after this flag exists, so the second 1 can come from nothing but
    // the flag.
    WriteFile("/tmp/.ha.running", "");
    SetConfigKey("runha", "no");
    EXPECT_EQ(ZUVOHAIsRunning(), 1) << "the cluster's own flag wins";
}

// Any user can make either flag: only root's own file counts, whatever else is there is passed over (the
// settings decide) and left as it is.
TEST(HARunning, OnlyRootsOwnFlagsCount)
{
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        Plant(kind, "/tmp/.ha.running", "");
        EXPECT_EQ(ZUVOHAIsRunning(), 0) << "a planted running flag would delete the replicated device";
        Unplant(kind, "/tmp/.ha.running");
        // The call above answered 0 and left its own negative flag, which would decide the next
        // call before the settings could.
        unlink("/tmp/.ha.not.running");

        SetDefaultsKey("support_ha", "yes");
        SetConfigKey("runha", "yes");
        Plant(kind, "/tmp/.ha.not.running", "");
        EXPECT_EQ(ZUVOHAIsRunning(), 1) << "a planted negative flag would keep the replicated device";
        SetConfigKey("runha", "no");
        EXPECT_EQ(ZUVOHAIsRunning(), 0);
        EXPECT_TRUE(StillPlanted(kind, "/tmp/.ha.not.running", "")) << "the flag is not made over it";
        Unplant(kind, "/tmp/.ha.not.running");
        SetDefaultsKey("support_ha", "no");
    }
}

void PlantLinkAtFlag(const char *point, const char *path)
{
    // Both the point and the path must match, so other race points leave the file system alone.
    if (std::string(point) == zuvo::platform::kRaceRunFileOpen && std::string(path) == "/tmp/.ha.not.running") {
        EXPECT_EQ(symlink("/etc/victim", path), 0);
    }
}

// The negative flag is made anew: a link that appears at its name just before the create is not followed.
TEST(HARunning, TheNegativeFlagIsNeverMadeThroughALink)
{
    zuvo::platform::RacePointHookSet(PlantLinkAtFlag);
    EXPECT_EQ(ZUVOHAIsRunning(), 0);
    zuvo::platform::RacePointHookSet(nullptr);
    EXPECT_FALSE(Exists("/etc/victim"));
    struct stat st {};
    ASSERT_EQ(lstat("/tmp/.ha.not.running", &st), 0);
    // lstat looks at the name itself: still a link, so the call neither followed nor replaced it.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(HAGateway, WithoutHANothingIsLoadedAndNoSizeIsGiven)
{
    EXPECT_EQ(ZUVOHADlInit(), -2);
    void *fp = reinterpret_cast<void *>(1);
    EXPECT_EQ(ZUVOHADlGetFP("ZUVOHAGetPartitionSize", &fp), -2);
    // The null pointer gives -1 although HA is off, so arguments are checked before the HA state
    // that gives -2.
    EXPECT_EQ(ZUVOHADlGetFP("x", nullptr), -1);
    EXPECT_EQ(ZUVOHADlGetPartitionSize("/dev/sda", 3), 0u);
    ZUVOHADlClose();
    EXPECT_EQ(ZUVOHAIsStorageHandler(), 0);
}

TEST(HAGateway, MissingLibraryMakesTheCallImpossible)
{
    WriteFile("/tmp/.ha.running", "");
    EXPECT_EQ(ZUVOHADlInit(), -1);
    EXPECT_EQ(ZUVOHADlGetPartitionSize("/dev/sda", 3), 0u);
    bool logged = false;
    for (const std::string &t : SyslogTexts()) {
        logged |= t.find(" Failed to dlopen.") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(HAPriority, ReadsAndSetsThePair)
{
    int nice = 99, io = -99;
    ASSERT_EQ(ZUVOHAGetPriority(&nice, &io), 1);
    // A higher nice value is a lower priority and needs no privilege, so for example 0 can become
    // 1 here.
    ZUVOHASetPriority(nice + 1, io);
    int nice2 = 0, io2 = 0;
    ASSERT_EQ(ZUVOHAGetPriority(&nice2, &io2), 1);
    EXPECT_EQ(nice2, nice + 1);
    EXPECT_EQ(ZUVOHAGetPriority(nullptr, &io2), 0);
}

}  // namespace
