/*
 * Checks the get, set and list calls for extended attributes on a small test volume, by return
 * value, errno and the library's own error code. Ordinary "user." attributes are covered first,
 * then refused arguments, then the resource fork, which is reached under an attribute name but
 * only exists once WithForks has prepared the volume. The fork tests also check that the file's
 * mode and content come through the access unchanged.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/ea.h"

using namespace zuvo::test;

namespace {

constexpr char kFile[] = "/volume1/s/a.txt";
constexpr char kFork[] = "com.apple.ResourceFork";

mode_t ModeOf(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

class EaXattr : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountAttrVolume("/volume1", 4 << 20);
        WriteFile(kFile, "data", 0644);
    }
    // The volume serves resource forks as an HFS+ volume would.
    static void WithForks() { MakeDirs("/.standin/rsrc"); }
};

TEST_F(EaXattr, UserAttributesEnumGetSet)
{
    ASSERT_EQ(ZUVOEAXattrSet(kFile, "user.one", "1", 1, 0), 0);
    ASSERT_EQ(ZUVOEAXattrSet(kFile, "user.two", "22", 2, XATTR_CREATE), 0);
    errno = 0;
    EXPECT_EQ(ZUVOEAXattrSet(kFile, "user.two", "x", 1, XATTR_CREATE), -1);
    EXPECT_EQ(errno, EEXIST);
    // A null buffer with size 0 asks for the length only. The same null buffer with a size of 4 is
    // refused in ArgumentChecks.
    EXPECT_EQ(ZUVOEAXattrGet(kFile, "user.two", nullptr, 0), 2);
    // Get returns the bare bytes of the value, so the zeroed buffer supplies the end of the string
    // that EXPECT_STREQ needs.
    char buf[8] = {};
    EXPECT_EQ(ZUVOEAXattrGet(kFile, "user.two", buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "22");
    ZUVLCErrSet(0);
    errno = 0;
    EXPECT_EQ(ZUVOEAXattrGet(kFile, "user.none", buf, sizeof buf), -1);
    EXPECT_EQ(errno, ENODATA);
    // A missing ordinary attribute is told through errno alone, while a missing fork also sets the
    // library code 0x0700.
    EXPECT_EQ(ZUVLCErrGet(), 0);

    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    ASSERT_EQ(ZUVOEAXattrEnum(kFile, &list), 0);
    // In the file system's order, which tmpfs keeps newest first.
    ASSERT_EQ(list->nItem, 2);
    std::set<std::string> names = {ZUVLCSzListGet(list, 0), ZUVLCSzListGet(list, 1)};
    EXPECT_EQ(names, (std::set<std::string>{"user.one", "user.two"}));

    // A file without attributes leaves the list empty.
    WriteFile("/volume1/s/b.txt", "");
    // The list still holds the two names of the other file, so this also shows that an enumeration
    // replaces the old content.
    ASSERT_EQ(ZUVOEAXattrEnum("/volume1/s/b.txt", &list), 0);
    EXPECT_EQ(list->nItem, 0);
    ZUVLCSzListFree(list);
}

TEST_F(EaXattr, ArgumentChecks)
{
    ZUVLSZLIST *none = nullptr;
    ClearSyslog();
    // The caller has to allocate the list: a pointer to a null list is refused just like a null
    // pointer.
    EXPECT_EQ(ZUVOEAXattrEnum(kFile, &none), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != *ppList)=[0]"));
    EXPECT_EQ(ZUVOEAXattrEnum(kFile, nullptr), -1);
    EXPECT_EQ(ZUVOEAXattrGet(kFile, "user.x", nullptr, 4), -1);
    EXPECT_EQ(ZUVOEAXattrGet(kFile, "user.x", nullptr, -1), -1);
    EXPECT_EQ(ZUVOEAXattrSet(nullptr, "user.x", "v", 1, 0), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szPath)=[0]"));
    EXPECT_EQ(ZUVOEAXattrSet(kFile, "user.x", "v", -1, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST_F(EaXattr, ResourceForkReadAndWrite)
{
    WithForks();
    // An empty fork: size questions and reads find nothing.
    errno = 0;
    EXPECT_EQ(ZUVOEAXattrGet(kFile, kFork, nullptr, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0700);
    EXPECT_EQ(errno, ENODATA);
    errno = 0;
    // An empty fork counts as no attribute, so replacing it fails here and creating it succeeds
    // below.
    EXPECT_EQ(ZUVOEAXattrSet(kFile, kFork, "x", 1, XATTR_REPLACE), -1);
    EXPECT_EQ(errno, ENODATA);

    std::string fork = PatternBytes(5000, 3);
    ASSERT_EQ(ZUVOEAXattrSet(kFile, kFork, fork.data(), static_cast<int>(fork.size()), XATTR_CREATE), 0);
    EXPECT_EQ(ModeOf(kFile), 0644u);
    EXPECT_EQ(ZUVOEAXattrGet(kFile, kFork, nullptr, 0), 5000);
    std::string back(5000, '\0');
    EXPECT_EQ(ZUVOEAXattrGet(kFile, kFork, back.data(), 5000), 5000);
    EXPECT_EQ(back, fork);
    EXPECT_EQ(ModeOf(kFile), 0644u);
    errno = 0;
    // One byte short of the 5000 stored: the read fails with ERANGE instead of returning a cut
    // value.
    EXPECT_EQ(ZUVOEAXattrGet(kFile, kFork, back.data(), 4999), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xBF00);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(ZUVOEAXattrSet(kFile, kFork, "x", 1, XATTR_CREATE), -1);
    EXPECT_EQ(errno, EEXIST);

    // Replaced whole, not merged.
    ASSERT_EQ(ZUVOEAXattrSet(kFile, kFork, "short", 5, XATTR_REPLACE), 0);
    // The length is 5 and not 5000, so nothing of the longer fork is left behind the new one.
    EXPECT_EQ(ZUVOEAXattrGet(kFile, kFork, nullptr, 0), 5);
    // The file's own content is untouched.
    EXPECT_EQ(ReadFile(kFile), "data");
}

TEST_F(EaXattr, ResourceForkWhereThereIsNone)
{
    // Without fork support the fork path does not exist: -1 and the error code stays as it was.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOEAXattrGet(kFile, kFork, nullptr, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0);
    EXPECT_EQ(ZUVOEAXattrSet(kFile, kFork, "x", 1, 0), -1);
    EXPECT_EQ(ModeOf(kFile), 0644u);

    WithForks();
    // With fork support on, a folder and a missing file both give the code 0x0700, unlike the
    // unchanged code above.
    EXPECT_EQ(ZUVOEAXattrGet("/volume1/s", kFork, nullptr, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0700);
    EXPECT_EQ(ZUVOEAXattrGet("/volume1/s/missing", kFork, nullptr, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0700);
}

} // namespace
