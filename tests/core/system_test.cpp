/*
 * Checks three system queries: the USB boot flag, the memory figures and the table of patch file
 * names. The first two read files, so a test writes, binds or removes the file before it makes the
 * call. Log checks clear the syslog first and then count its lines, so an extra message fails a
 * test as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/sandbox.h"
#include "zuvocore/system.h"

using namespace zuvo::test;

namespace {

// This kernel has no such entry; the platform opener reads the stand-in copy.
const char kFlagStandin[] = "/.standin/proc/sys/kernel/zuvo_dyn_module";

} // namespace

TEST(SystemUsbBoot, OnlyAPositiveFlagMeansTheUsbBootDisk)
{
    struct Case {
        const char *content;
        int expected;
    } cases[] = {{"1\n", 1}, {"2", 1}, {"0\n", 0}, {"-1\n", 0}, {"yes\n", 0}};
    for (const Case &c : cases) {
        WriteFile(kFlagStandin, c.content);
        EXPECT_EQ(ZUVOManUtilIsUsbBoot(), c.expected) << c.content;
    }

    // An empty file opens but yields no line, so the call answers 0 and logs one read failure.
    WriteFile(kFlagStandin, "");
    ClearSyslog();
    EXPECT_EQ(ZUVOManUtilIsUsbBoot(), 0);
    auto texts = SyslogTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(" fgets failed for SZF_SYS_HAS_DYN_MODULE"), std::string::npos) << texts[0];

    // With the file gone the open itself fails. The answer is 0 again, and only the logged text
    // tells this from an empty file.
    RemoveTree(kFlagStandin);
    ClearSyslog();
    EXPECT_EQ(ZUVOManUtilIsUsbBoot(), 0);
    texts = SyslogTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("): failed to open /proc/sys/kernel/zuvo_dyn_module"), std::string::npos) << texts[0];
}

TEST(SystemMemInfo, ReadsTheFiguresWhereTheApplianceKernelPutsThem)
{
    BindFile("/proc/meminfo", "MemTotal:         254012 kB\n"
                              "MemFree:           21040 kB\n"
                              "Buffers:           10240 kB\n"
                              "Cached:            99000 kB\n"
                              "SwapCached:            0 kB\n");
    ZUVO_SYSTEM_MEM_INFO info{};
    ASSERT_EQ(ZUVOSystemMemInfoGet(&info), 0);
    EXPECT_EQ(info.ulTotal, 254012u);
    EXPECT_EQ(info.ulFree, 21040u);
    EXPECT_EQ(info.ulBuffers, 10240u);
    EXPECT_EQ(info.ulCached, 99000u);
}

TEST(SystemMemInfo, KeepsTheCallersValuesWhenLinesAreElsewhere)
{
    // MemAvailable takes the third line and pushes Buffers to the fourth and Cached to the fifth.
    // The call still returns 0 but leaves ulBuffers at 3 and ulCached at 4, so a caller must
    // initialise the struct.
    BindFile("/proc/meminfo", "MemTotal:        8000000 kB\n"
                              "MemFree:         4000000 kB\n"
                              "MemAvailable:    6000000 kB\n"
                              "Buffers:          100000 kB\n"
                              "Cached:          1000000 kB\n");
    ZUVO_SYSTEM_MEM_INFO info{1, 2, 3, 4};
    ASSERT_EQ(ZUVOSystemMemInfoGet(&info), 0);
    EXPECT_EQ(info.ulTotal, 8000000u);
    EXPECT_EQ(info.ulFree, 4000000u);
    EXPECT_EQ(info.ulBuffers, 3u);
    EXPECT_EQ(info.ulCached, 4u);

    EXPECT_EQ(ZUVOSystemMemInfoGet(nullptr), -1);
}

TEST(SystemPatchFiles, CopiesTheFixedTableAsFarAsTheBufferGoes)
{
    char full[300];
    memset(full, '#', sizeof(full));
    int count = 0;
    ASSERT_EQ(ZUVOSystemPatchFileGet(full, sizeof(full), &count), 0);
    EXPECT_EQ(count, 4);
    const char *names[] = {"zImage", "rd.bin", "updater", "VERSION"};
    // Each name has a 64-byte record that ends in a zero byte. Four records take 256 bytes, so
    // byte 256 keeps its '#'.
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(full + 64 * i, names[i]);
        EXPECT_EQ(full[64 * i + 63], '\0');
    }
    EXPECT_EQ(full[256], '#');

    char part[120];
    memset(part, '#', sizeof(part));
    count = 0;
    // 100 bytes hold the first record and 36 bytes of the second. Byte 99, the last one allowed,
    // must be zero, byte 100 stays untouched, and count still covers the whole table.
    ASSERT_EQ(ZUVOSystemPatchFileGet(part, 100, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(part, "zImage");
    EXPECT_STREQ(part + 64, "rd.bin");
    EXPECT_EQ(part[99], '\0');
    EXPECT_EQ(part[100], '#');

    ClearSyslog();
    EXPECT_EQ(ZUVOSystemPatchFileGet(nullptr, 10, &count), -1);
    EXPECT_EQ(ZUVOSystemPatchFileGet(part, 0, &count), -1);
    EXPECT_EQ(ZUVOSystemPatchFileGet(part, 10, nullptr), -1);
    auto texts = SyslogTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find(" parameter cannot be NULL"), std::string::npos) << texts[0];
}
