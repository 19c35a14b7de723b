#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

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

namespace {

// The kernel's wait as the platform asks for it: while a test records, each request is kept and nothing waits,
// so that a wait is judged by what it asked the kernel for, never by a clock.
bool gRecording = false;
// One entry for each recorded call, in nanoseconds; cleared before each case.
std::vector<long long> gRequestedNs;

} // namespace

extern "C" int nanosleep(const struct timespec *request, struct timespec *remaining)
{
    if (gRecording) {
        gRequestedNs.push_back(request->tv_sec * 1000000000LL + request->tv_nsec);
        return 0;
    }
    // Outside a recording the wait must still happen. clock_nanosleep returns its error number
    // instead of setting errno, so the result is turned into nanosleep's -1 with errno.
    if (int rc = clock_nanosleep(CLOCK_REALTIME, 0, request, remaining); rc != 0) {
        errno = rc;
        return -1;
    }
    return 0;
}

namespace {

struct SleepCase {
    const char *name;
    int scale; // SetSleepScale's argument; -1: the sandbox's setting, one millisecond a second
    void (*wait)();
    long long requestedNs;
};

TEST(PlatformSleep, EachWaitAsksTheKernelForItsScaledTime)
{
    // At one millisecond a second, Sleep(5) and SleepMs(5000) both ask for 5 ms, 5000000 ns. At
    // scale 1000, SleepMs(1500) asks for the full 1500000000 ns. Scale 0 still makes one request,
    // of zero length.
    const SleepCase cases[] = {
        {"seconds, shortened by the sandbox", -1, [] { platform::Sleep(5); }, 5000000},
        {"milliseconds, shortened by the sandbox", -1, [] { platform::SleepMs(5000); }, 5000000},
        {"no wait at all", 0, [] { platform::Sleep(100); }, 0},
        {"seconds in real time", 1000, [] { platform::Sleep(3); }, 3000000000LL},
        {"milliseconds in real time, never cut by a slip of units", 1000, [] { platform::SleepMs(100); }, 100000000},
        {"a second and a half", 1000, [] { platform::SleepMs(1500); }, 1500000000},
    };
    WriteFile("/.standin/sleep_ms_per_second", "1\n");
    for (const SleepCase &c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetSleepScale(c.scale);
        gRequestedNs.clear();
        gRecording = true;
        c.wait();
        gRecording = false;
        // The expected list has a single entry, so a wait split into several requests fails even
        // if the sum is right.
        EXPECT_EQ(gRequestedNs, std::vector<long long>{c.requestedNs});
    }
    // The scale outlasts the test within the process, so the sandbox's setting is put back.
    platform::SetSleepScale(-1);
}

} // namespace
