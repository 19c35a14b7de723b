#include <gtest/gtest.h>
#include <string>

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
    WriteFile("/tmp/.ha.running", "");
    SetConfigKey("runha", "no");
    EXPECT_EQ(ZUVOHAIsRunning(), 1) << "the cluster's own flag wins";
}

TEST(HAGateway, WithoutHANothingIsLoadedAndNoSizeIsGiven)
{
    EXPECT_EQ(ZUVOHADlInit(), -2);
    void *fp = reinterpret_cast<void *>(1);
    EXPECT_EQ(ZUVOHADlGetFP("ZUVOHAGetPartitionSize", &fp), -2);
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
    ZUVOHASetPriority(nice + 1, io);
    int nice2 = 0, io2 = 0;
    ASSERT_EQ(ZUVOHAGetPriority(&nice2, &io2), 1);
    EXPECT_EQ(nice2, nice + 1);
    EXPECT_EQ(ZUVOHAGetPriority(nullptr, &io2), 0);
}

}  // namespace
