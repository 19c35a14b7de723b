#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/sandbox.h"

using namespace zuvo::test;
namespace platform = zuvo::platform;

TEST(KernelFile, OpensTheRealFileFirstAndTheStandinOnlyWhenTheKernelHasNone)
{
    WriteFile("/.standin/proc/mtd", "dev:    size   erasesize  name\n");
    WriteFile("/.standin/proc/cmdline", "stand-in\n");

    FILE *fp = platform::FOpenKernelFile("/proc/mtd", "r");
    ASSERT_NE(fp, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, fp), nullptr);
    EXPECT_STREQ(line, "dev:    size   erasesize  name\n");
    fclose(fp);

    BindFile("/proc/cmdline", "real\n");
    int fd = platform::OpenKernelFile("/proc/cmdline", O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[16] = {};
    EXPECT_EQ(read(fd, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "real\n");
    close(fd);

    errno = 0;
    EXPECT_LT(platform::OpenKernelFile("/proc/sys/kernel/zuvo_none", O_RDONLY), 0);
    EXPECT_EQ(errno, ENOENT);
}

TEST(PlatformSleep, SandboxSettingShortensEveryWait)
{
    WriteFile("/.standin/sleep_ms_per_second", "1\n");
    auto start = std::chrono::steady_clock::now();
    platform::Sleep(5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    platform::SetSleepScale(0);
    platform::Sleep(100);
    platform::SetSleepScale(-1);
}

TEST(PlatformSleep, SandboxSettingShortensMillisecondWaits)
{
    WriteFile("/.standin/sleep_ms_per_second", "1\n");
    auto start = std::chrono::steady_clock::now();
    platform::SleepMs(5000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    platform::SetSleepScale(1000);  // real time: the wait is not cut by a slip of units
    start = std::chrono::steady_clock::now();
    platform::SleepMs(100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    platform::SetSleepScale(-1);
}
