#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/stat.h"
#include "zuvoshares/ea.h"
#include "zuvostorage/fs.h"

using namespace zuvo::test;

namespace {

constexpr char kFindexQueue[] = "/volume1/@eaDir/s/ZUVO@file_index_queue";
constexpr char kMediaQueue[] = "/var/spool/zuvo_indexing_queue";
constexpr int kFat = 1;
constexpr int kHfs = 6;

std::string QueueOf(const char *path)
{
    return Exists(path) ? ReadFile(path) : "";
}

class EaRename : public ::testing::Test {
protected:
    void SetUp() override
    {
        zuvo::platform::SetSleepScale(1);
        LayOutShareModel(ModelSmbConf() + "[s]\n\tpath=/volume1/s\n\tfileindex=yes\n\tmediaindex=yes\n");
        SetIndexSupport(true, true);
        InstallTool("/usr/zuvo/bin/zuvoacltool");
        MakeDirs("/volume1/@eaDir/s");
        MakeDirs("/var/spool");
        MakeDirs("/volume1/s");
    }
};

TEST_F(EaRename, SideFilesFollowTheNewName)
{
    WriteFile("/volume1/s/b", "renamed file");
    WriteFile("/volume1/s/@eaDir/a@ZuvoResource", "fork");
    WriteFile("/volume1/s/@eaDir/a@ZuvoEAStream", "stream");
    WriteFile("/volume1/s/@eaDir/a/ZUVO@Thumb", "thumb");
    EXPECT_EQ(ZUVOEARename("/volume1/s/a", "/volume1/s/b", -1, nullptr), 0);
    EXPECT_EQ(ListDir("/volume1/s/@eaDir"), (std::vector<std::string>{"b", "b@ZuvoEAStream", "b@ZuvoResource"}));
    EXPECT_EQ(ReadFile("/volume1/s/@eaDir/b@ZuvoResource"), "fork");
    EXPECT_EQ(ReadFile("/volume1/s/@eaDir/b/ZUVO@Thumb"), "thumb");
    EXPECT_EQ(QueueOf(kFindexQueue), "N:b:a\n");
    EXPECT_EQ(QueueOf(kMediaQueue), "n:/volume1/s/b:/volume1/s/a\n");
    ZUVOSTAT st = {};
    ASSERT_EQ(ZUVLCFileStat("/volume1/s/b", ZUVOST_FLAG_DOS_ATTR, &st), 0);
    EXPECT_NE(st.st_dosattr & ZUVO_DOS_ATTR_ARCHIVE, 0u);

    // Nothing to move is success too; only the file index was asked for this time.
    WriteFile("/volume1/s/d", "");
    ZUVOEAINDEXOPT onlyFile = {1, 0};
    EXPECT_EQ(ZUVOEARename("/volume1/s/c", "/volume1/s/d", -1, &onlyFile), 0);
    EXPECT_EQ(QueueOf(kFindexQueue), "N:b:a\nN:d:c\n");
    EXPECT_EQ(QueueOf(kMediaQueue), "n:/volume1/s/b:/volume1/s/a\n");
    EXPECT_EQ(ZUVOEARename(nullptr, "/volume1/s/d", -1, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// Across file systems the side file is copied to its new name: a link to a folder of root's standing there
// takes nothing in, the side file replaces it.
TEST_F(EaRename, FolderLinkAtTheNewNameOnAnotherFileSystemIsReplaced)
{
    MakeDirs("/etc/victims", 0700);
    MountTmpfs("/volume1/s/t", 1 << 20);
    WriteFile("/volume1/s/t/b", "moved file");
    WriteFile("/volume1/s/@eaDir/a@ZuvoResource", "the user's text");
    MakeDirs("/volume1/s/t/@eaDir", 0777);
    ASSERT_EQ(::symlink("/etc/victims", "/volume1/s/t/@eaDir/b@ZuvoResource"), 0);
    EXPECT_EQ(ZUVOEARename("/volume1/s/a", "/volume1/s/t/b", -1, nullptr), 0);
    EXPECT_EQ(ListDir("/etc/victims"), std::vector<std::string>{});
    struct stat st;
    ASSERT_EQ(::lstat("/volume1/s/t/@eaDir/b@ZuvoResource", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile("/volume1/s/t/@eaDir/b@ZuvoResource"), "the user's text");
    ::umount2("/volume1/s/t", MNT_DETACH);
}

TEST_F(EaRename, FailedMoveStillQueuesTheEvents)
{
    MakeDirs("/volume1/s/sub");
    WriteFile("/volume1/s/sub/@eaDir", "a file where the folder belongs");
    WriteFile("/volume1/s/sub/b", "");
    WriteFile("/volume1/s/@eaDir/a@ZuvoResource", "fork");
    EXPECT_LT(ZUVOEARename("/volume1/s/a", "/volume1/s/sub/b", -1, nullptr), 0);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a@ZuvoResource"));
    EXPECT_EQ(QueueOf(kFindexQueue), "N:sub/b:a\n");
    EXPECT_EQ(QueueOf(kMediaQueue), "n:/volume1/s/sub/b:/volume1/s/a\n");
}

TEST_F(EaRename, AppleDoubleFilesOnFat)
{
    WriteFile("/volume1/s/b", "");
    WriteFile("/volume1/s/._a", "old metadata");
    WriteFile("/volume1/s/._b", "unrelated");
    EXPECT_EQ(ZUVOEARename("/volume1/s/a", "/volume1/s/b", kFat, nullptr), 0);
    EXPECT_FALSE(Exists("/volume1/s/._a"));
    EXPECT_EQ(ReadFile("/volume1/s/._b"), "old metadata");

    // A second name of the same file: nothing is removed.
    WriteFile("/volume1/s/._c", "same file");
    ASSERT_EQ(link("/volume1/s/._c", "/volume1/s/._d"), 0);
    WriteFile("/volume1/s/d", "");
    EXPECT_EQ(ZUVOEARename("/volume1/s/c", "/volume1/s/d", kFat, nullptr), 0);
    EXPECT_EQ(ReadFile("/volume1/s/._d"), "same file");
    EXPECT_EQ(QueueOf(kFindexQueue), "N:b:a\nN:d:c\n");
}

TEST_F(EaRename, RemoveByFileSystem)
{
    // HFS+ keeps its own metadata: nothing is touched, both queues hear of it.
    WriteFile("/volume1/s/@eaDir/a@ZuvoResource", "fork");
    EXPECT_EQ(ZUVOEARemove("/volume1/s/a", kHfs, nullptr), 0);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a@ZuvoResource"));
    EXPECT_EQ(QueueOf(kFindexQueue), "D:a\n");
    EXPECT_EQ(QueueOf(kMediaQueue), "D:/volume1/s/a\n");

    // FAT: the "._" file and an old per-file folder go; a name too long for a "._" file is no failure.
    WriteFile("/volume1/s/._f", "ad");
    WriteFile("/volume1/s/@eaDir/f/user.x", "x");
    EXPECT_EQ(ZUVOEARemove("/volume1/s/f", kFat, nullptr), 0);
    EXPECT_FALSE(Exists("/volume1/s/._f"));
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/f"));
    std::string longName = "/volume1/s/" + std::string(254, 'l');
    EXPECT_EQ(ZUVOEARemove(longName.c_str(), kFat, nullptr), 0);

    // Other file systems: every side file, then the empty "@eaDir".
    EXPECT_EQ(ZUVOEARemove("/volume1/s/a", -1, nullptr), 0);
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    // Nothing there: success, nothing touched.
    EXPECT_EQ(ZUVOEARemove("/volume1/s/none", -1, nullptr), 0);
    EXPECT_EQ(ZUVOEARemove(nullptr, -1, nullptr), -1);

    // A link planted in the "@eaDir" folder in place of a per-file folder: the folder it points at keeps
    // its files.
    WriteFile("/volume1/keep/important", "x");
    MakeDirs("/volume1/s/@eaDir");
    ASSERT_EQ(symlink("/volume1/keep", "/volume1/s/@eaDir/g"), 0);
    ZUVOEARemove("/volume1/s/g", -1, nullptr);
    EXPECT_TRUE(Exists("/volume1/keep/important"));
}

TEST_F(EaRename, ResourceOnlyAndCoverFiles)
{
    WriteFile("/volume1/s/@eaDir/a@ZuvoResource", "fork");
    WriteFile("/volume1/s/@eaDir/a@ZuvoEAStream", "stream");
    EXPECT_EQ(ZUVOEARemoveResourceOnly("/volume1/s/a", -1), 0);
    EXPECT_EQ(ListDir("/volume1/s/@eaDir"), std::vector<std::string>{"a@ZuvoEAStream"});

    // A folder with nothing but ".cover" left goes; one holding another file stays.
    WriteFile("/volume1/s/@eaDir/.cover", "");
    EXPECT_EQ(ZUVOEARemove("/volume1/s/a", -1, nullptr), 0);
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    WriteFile("/volume1/s/@eaDir/.cover", "");
    WriteFile("/volume1/s/@eaDir/other@ZuvoEAStream", "");
    WriteFile("/volume1/s/@eaDir/b@ZuvoResource", "");
    EXPECT_EQ(ZUVOEARemove("/volume1/s/b", -1, nullptr), 0);
    EXPECT_EQ(ListDir("/volume1/s/@eaDir"), (std::vector<std::string>{".cover", "other@ZuvoEAStream"}));
    EXPECT_EQ(EARemoveCover("/volume1/s/@eaDir/x"), -1);
    EXPECT_EQ(EARemoveCover("/volume1/s/nothing"), -1);
    EXPECT_EQ(EARemoveCover("/volume1/t/@eaDir/x"), 0);
}

// Only a whole component "@eaDir" is a metadata folder: a user's folder whose name holds the text neither
// hides the real one nor leads to a sibling.
TEST_F(EaRename, CoverRemovalTakesTheWholeComponentOnly)
{
    struct Case {
        const char *path;
        int result;
        const char *removed; // nullptr: nothing
    } cases[] = {
        {"/volume1/u/my@eaDir/@eaDir/x", 0, "/volume1/u/my@eaDir/@eaDir"},
        {"/volume1/u/x@eaDirY/@eaDir/x", 0, "/volume1/u/x@eaDirY/@eaDir"},
        {"/volume1/u/x@eaDirY/f", -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        RemoveTree("/volume1/u");
        WriteFile("/volume1/u/my@eaDir/f", "user data");
        MakeDirs("/volume1/u/my@eaDir/@eaDir");
        MakeDirs("/volume1/u/x@eaDir");
        MakeDirs("/volume1/u/x@eaDirY/@eaDir");
        EXPECT_EQ(EARemoveCover(c.path), c.result);
        for (const char *dir : {"/volume1/u/my@eaDir/@eaDir", "/volume1/u/x@eaDir", "/volume1/u/x@eaDirY/@eaDir"}) {
            EXPECT_EQ(Exists(dir), c.removed == nullptr || std::string(dir) != c.removed) << dir;
        }
        EXPECT_EQ(ReadFile("/volume1/u/my@eaDir/f"), "user data");
    }
}

} // namespace

// The callers that leave the file system to be found out (code -1) take the branch of the one that holds the
// path: "/.standin/fstype" makes a folder of the sandbox report FAT, NTFS or HFS+.
TEST_F(EaRename, FileSystemFoundOutPicksTheBranch)
{
    struct Case {
        const char *type;
        bool appleDouble; // FAT and NTFS keep "._" files, the others "@eaDir"
    } cases[] = {{"vfat", true}, {"ntfs", true}, {"hfsplus", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RemoveTree("/volume1/s");
        WriteFile("/.standin/fstype", std::string("/volume1/s ") + c.type + "\n");
        WriteFile("/volume1/s/b", "renamed");
        EXPECT_EQ(ZUVOGetFSType("/volume1/s", 0), c.appleDouble ? (c.type[0] == 'v' ? 1 : 4) : kHfs);
        WriteFile("/volume1/s/._a", "ad");
        WriteFile("/volume1/s/@eaDir/a@ZuvoResource", "fork");
        EXPECT_EQ(ZUVOEARename("/volume1/s/a", "/volume1/s/b", -1, nullptr), 0);
        EXPECT_EQ(Exists("/volume1/s/._b"), c.appleDouble);
        EXPECT_EQ(Exists("/volume1/s/@eaDir/b@ZuvoResource"), !c.appleDouble);

        WriteFile("/volume1/s/._c", "ad");
        WriteFile("/volume1/s/@eaDir/c@ZuvoResource", "fork");
        EXPECT_EQ(ZUVOEARemove("/volume1/s/c", -1, nullptr), 0);
        EXPECT_EQ(Exists("/volume1/s/._c"), !c.appleDouble);
        if (!c.appleDouble) {
            EXPECT_TRUE(Exists("/volume1/s/@eaDir/c@ZuvoResource")) << "HFS+ keeps its own metadata";
        }
    }
    unlink("/.standin/fstype");
}
