/*
 * Checks two parts of the platform's file status layer: finding a path whatever the case of its
 * letters, and keeping a creation time and DOS bits in extended attributes. The first test
 * resolves paths against a small tree with names that differ only in case. The second writes the
 * attributes through the setters, reads them back through the extended stat calls, and then
 * damages one to see the fallback.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/stat.h"
#include "tests/support/sandbox.h"

using namespace zuvo::test;
using namespace zuvo::platform;

TEST(PlatformCaselessPath, ResolvesEachComponentPreferringTheExactSpelling)
{
    WriteFile("/tmp/Vol/Docs/Report.TXT", "r");
    WriteFile("/tmp/Vol/Docs/REPORT.txt", "exact");
    WriteFile("/tmp/Vol/Docs/Memo.md", "m");
    WriteFile("/tmp/Vol/Ünïcode/Straße", "u");
    // Two files differ only in case, and each exact spelling must find its own. In the result a
    // doubled slash becomes one, while a "." component stays. A null result stands for a failure
    // with ENOENT.
    struct Case {
        const char *path;
        const char *resolved;
    } cases[] = {
        {"/tmp/vol/docs/REPORT.txt", "/tmp/Vol/Docs/REPORT.txt"},
        {"/tmp/vol/docs/Report.TXT", "/tmp/Vol/Docs/Report.TXT"},
        {"/TMP//VOL/DOCS/./memo.MD", "/tmp/Vol/Docs/./Memo.md"},
        {"/tmp/vol/üNÏCODE/STRASSE", nullptr}, // no one-to-one case pair for ß
        {"/tmp/vol/üNÏCODE/straße", "/tmp/Vol/Ünïcode/Straße"},
        {"/tmp/vol/none/memo.md", nullptr},
    };
    for (const Case &c : cases) {
        std::string resolved;
        int rc = ResolveCaseless(c.path, &resolved);
        if (c.resolved == nullptr) {
            EXPECT_EQ(rc, -1) << c.path;
            EXPECT_EQ(errno, ENOENT) << c.path;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.path;
        EXPECT_EQ(resolved, c.resolved) << c.path;
    }

    ASSERT_EQ(chdir("/tmp/Vol"), 0);
    std::string resolved;
    ASSERT_EQ(ResolveCaseless("DOCS/MEMO.md", &resolved), 0);
    // A relative path is looked up from the working directory and stays relative in the result.
    EXPECT_EQ(resolved, "Docs/Memo.md");
}

TEST(PlatformExtStat, KeepsCreationTimeAndDosBitsInItsOwnAttributes)
{
    WriteFile("/tmp/f", "x");
    int fd = open("/tmp/f", O_RDWR);
    ASSERT_GE(fd, 0);
    // Starts at a value no new file has, so that the 0 expected below must have come from the
    // call.
    unsigned bits = 99;
    ASSERT_EQ(GetDosAttr(fd, &bits), 0);
    EXPECT_EQ(bits, 0u) << "a new file has no DOS attributes";
    ASSERT_EQ(SetDosAttr(fd, ZUVO_DOS_ATTR_SYSTEM), 0);
    ASSERT_EQ(GetDosAttr(fd, &bits), 0);
    EXPECT_EQ(bits, static_cast<unsigned>(ZUVO_DOS_ATTR_SYSTEM));

    struct timespec t = {1234567890, 42};
    ASSERT_EQ(SetCreateTime("/tmp/f", &t), 0);
    // getxattr adds no terminator; the zeroed buffer and the byte held back keep the text a valid
    // string.
    char text[64] = {};
    ASSERT_GT(getxattr("/tmp/f", kCreateTimeXattr, text, sizeof(text) - 1), 0);
    // The part after the dot is the plain count of nanoseconds, not a decimal fraction: 42 ns is
    // written ".42" without leading zeros.
    EXPECT_STREQ(text, "1234567890.42");

    ZUVOSTAT st{};
    ASSERT_EQ(ExtFStat(fd, ZUVOST_FLAG_CREATE_TIME | ZUVOST_FLAG_DOS_ATTR | 0x4, &st), 0);
    EXPECT_EQ(st.st_crtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_crtim.tv_nsec, 42);
    EXPECT_EQ(st.st_dosattr, static_cast<unsigned>(ZUVO_DOS_ATTR_SYSTEM));

    // A damaged attribute is no creation time: the file system's birth time stands.
    ASSERT_EQ(setxattr("/tmp/f", kCreateTimeXattr, "soon", 4, 0), 0);
    ASSERT_EQ(ExtStat("/tmp/f", ZUVOST_FLAG_CREATE_TIME, &st), 0);
    // The bound lies in 2020, far above the 1234567890 still in st from the call before, so a time
    // left unchanged fails here too.
    EXPECT_GT(st.st_crtim.tv_sec, 1600000000);

    EXPECT_EQ(ExtFStat(fd, ZUVOST_IS_CASELESS, &st), -1);
    close(fd);
    EXPECT_EQ(ExtLStat("/tmp/missing", ZUVOST_FLAG_STAT, &st), -1);
    EXPECT_EQ(errno, ENOENT);
}
