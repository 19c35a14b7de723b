/*
 * Checks the copying and moving of folder trees with their metadata, and above all what is left on
 * both sides when a step fails. One group of tests drives the plain tree copy, whose options
 * decide about moving, overwriting, cancelling and stopping on errors. The other drives a move in
 * two steps: the data is first staged in a folder of its own under @tmp on the target volume and
 * then put in its final place. The return value alone says little, so the tests also read the last
 * error code, the log and both trees.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoshares/copy.h"

using namespace zuvo::test;

namespace {

// opt_ starts zeroed in each test, because gtest builds a new fixture object for it and calls
// SetUp again. /volume2 is a mount of its own, so a move there from /volume1 cannot be one rename.
class CopyDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTool("/usr/zuvo/bin/zuvoacltool");
        MakeDirs("/volume1/s");
        MountAttrVolume("/volume2", 32 << 20);
    }
    // A tree with a file, a folder, entries that are not copied and metadata that travels with its file.
    static void Tree(const std::string &top)
    {
        WriteFile(top + "/a.txt", "a", 0600);
        WriteFile(top + "/sub/b.txt", "b");
        ::chmod((top + "/sub").c_str(), 0750);
        // A failed ASSERT returns from Tree only, not from the test that called it, and can be
        // used here because Tree returns void.
        ASSERT_EQ(::symlink("/etc/passwd", (top + "/link").c_str()), 0);
        ASSERT_EQ(::mkfifo((top + "/pipe").c_str(), 0644), 0);
        WriteFile(top + "/._a.txt", "not an entry");
        WriteFile(top + "/@eaDir/a.txt@ZuvoEAStream", "stream");
    }
    ZUVO_COPY_OPT opt_ = {};
};

// Looks at the entry itself, not at what a link points to. The mask drops the file type bits: a
// regular file with st_mode 0100600 gives 0600.
mode_t ModeOf(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(CopyDir, CopiesFilesAndFoldersOnly)
{
    Tree("/volume1/s/top");
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/top", &opt_), 0);
    // link, pipe and ._a.txt are missing from the list although the call gave 0: passing them over
    // is no error. A refused change of owner is likewise only logged.
    EXPECT_EQ(ListDir("/volume2/top"), (std::vector<std::string>{"@eaDir", "a.txt", "sub"}));
    EXPECT_EQ(ReadFile("/volume2/top/sub/b.txt"), "b");
    EXPECT_EQ(ModeOf("/volume2/top/a.txt"), 0600u);
    EXPECT_EQ(ModeOf("/volume2/top/sub"), 0750u);
    // The metadata arrived with its file, not as an entry of its own.
    EXPECT_EQ(ReadFile("/volume2/top/@eaDir/a.txt@ZuvoEAStream"), "stream");
    EXPECT_TRUE(Exists("/volume1/s/top/a.txt"));
    EXPECT_TRUE(SyslogContains("failed to fchown destination to uid=1024, gid=100"));
}

TEST_F(CopyDir, MergesIntoAFolderAndRefusesAFile)
{
    WriteFile("/volume1/s/top/a", "new");
    WriteFile("/volume2/top/old", "kept");
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/top", nullptr), 0);
    EXPECT_EQ(ListDir("/volume2/top"), (std::vector<std::string>{"a", "old"}));
    WriteFile("/volume2/file", "x");
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/file", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xA000);
    EXPECT_EQ(ZUVOCopyFileCopyDirectory(nullptr, "/volume2/x", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

TEST_F(CopyDir, PlantedFolderLinkIsNotFollowed)
{
    WriteFile("/volume1/s/top/sub/f", "payload");
    MakeDirs("/etc/target");
    MakeDirs("/volume2/top");
    ASSERT_EQ(::symlink("/etc/target", "/volume2/top/sub"), 0);
    // Without it the refused folder would be skipped and the call could still give 0, as in the
    // test of failing entries.
    opt_.stopOnError = 1;
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/top", &opt_), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xA000);
    EXPECT_TRUE(ListDir("/etc/target").empty());
}

TEST_F(CopyDir, MoveWithinAVolumeIsOneRename)
{
    Tree("/volume1/s/top");
    struct stat before;
    ASSERT_EQ(::stat("/volume1/s/top/sub/b.txt", &before), 0);
    opt_.move = 1;
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume1/s/moved", &opt_), 0);
    struct stat after;
    ASSERT_EQ(::stat("/volume1/s/moved/sub/b.txt", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(Exists("/volume1/s/top"));
    // A copy would have left the pipe out; one rename takes the folder with everything in it.
    EXPECT_TRUE(Exists("/volume1/s/moved/pipe"));
}

TEST_F(CopyDir, MoveAcrossVolumesRemovesWhatMoved)
{
    WriteFile("/volume1/s/top/a", "a");
    WriteFile("/volume1/s/top/sub/b", "b");
    WriteFile("/volume1/s/top/@eaDir/a@ZuvoEAStream", "stream");
    opt_.move = 1;
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/top", &opt_), 0);
    EXPECT_EQ(ReadFile("/volume2/top/sub/b"), "b");
    EXPECT_EQ(ReadFile("/volume2/top/@eaDir/a@ZuvoEAStream"), "stream");
    EXPECT_FALSE(Exists("/volume1/s/top"));

    // An entry that stays behind (a link is never copied) keeps its folder and the folder's metadata.
    WriteFile("/volume1/s/two/f", "f");
    WriteFile("/volume1/s/two/@eaDir/l@ZuvoEAStream", "of the link");
    ASSERT_EQ(::symlink("f", "/volume1/s/two/l"), 0);
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/two", "/volume2/two", &opt_), 0);
    EXPECT_EQ(ReadFile("/volume2/two/f"), "f");
    EXPECT_EQ(ReadFile("/volume1/s/two/@eaDir/l@ZuvoEAStream"), "of the link");
    EXPECT_FALSE(Exists("/volume1/s/two/f"));
}

int g_calls = 0;
// The folder walk asks before each entry and the data copy before each pass: the third question comes
// before the second entry.
int CancelOnThird()
{
    return ++g_calls >= 3 ? 1 : 0;
}

TEST_F(CopyDir, CancelStopsAtOnce)
{
    for (int i = 0; i < 5; ++i) {
        WriteFile("/volume1/s/top/f" + std::to_string(i), "x");
    }
    opt_.isCancelled = CancelOnThird;
    // A cancelled tree copy gives 0, so the caller cannot tell it from a finished one by the
    // return value; the move through @tmp does report a cancel, with -1.
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/top", &opt_), 0);
    EXPECT_EQ(ListDir("/volume2/top").size(), 1u);
}

std::vector<std::string> g_failed;
void OnError(const char *path, int)
{
    g_failed.emplace_back(path);
}

TEST_F(CopyDir, FailingEntriesAreSkippedOrStop)
{
    WriteFile("/volume1/s/top/a", "a");
    WriteFile("/volume1/s/top/b", "b");
    WriteFile("/volume2/top/a", "taken");
    // -1 makes an existing target a failure of that entry. The file a is reported and left out,
    // the walk goes on to b, and the result is still 0; with stopOnError the same failure ends the
    // call with -1.
    opt_.overwrite = -1;
    opt_.onError = OnError;
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/top", &opt_), 0);
    EXPECT_EQ(ReadFile("/volume2/top/b"), "b");
    EXPECT_EQ(g_failed, (std::vector<std::string>{"/volume1/s/top/a"}));
    opt_.stopOnError = 1;
    EXPECT_EQ(ZUVOCopyFileCopyDirectory("/volume1/s/top", "/volume2/top", &opt_), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xA300);
}

TEST_F(CopyDir, ToFatEveryLevelGetsACleanName)
{
    // The folder a:b and the file c?d both hold a character that FAT names cannot have; each
    // becomes a dash, which gives a-b/c-d.
    WriteFile("/volume1/s/top/a:b/c?d", "x");
    EXPECT_EQ(CopyDirectoryRecursive("/volume1/s/top", "/volume2/top", nullptr, 2, 1, 0), 0);
    EXPECT_EQ(ReadFile("/volume2/top/a-b/c-d"), "x");
}

TEST_F(CopyDir, VolumePathCheck)
{
    struct Case {
        const char *path;
        int expected;
    };
    // Only a path below a share counts: volume, share and at least one more level. Doubled and
    // trailing slashes add no level, so /volume1//share/ gives 0, and /tmp/a/b/c is deep enough
    // but lies on no volume.
    const Case cases[] = {
        {"/volume1/share/dir", 1},        {"/volume1/share", 0}, {"/volume1//share/", 0},
        {"/volumeUSB1/usbshare1-1/x", 1}, {"/tmp/a/b/c", 0},     {nullptr, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CopyVolumePathCheck(c.path), c.expected) << (c.path != nullptr ? c.path : "NULL");
    }
}

TEST_F(CopyDir, TwoStepMoveThroughTmp)
{
    WriteFile("/volume1/s/svc/data", "d");
    // What other moves staged in "@tmp" is theirs: a move stages in a folder of its own.
    WriteFile("/volume2/@tmp/svc/leftover", "another move's copy");
    MakeDirs("/volume2/svc");
    // The third argument keeps the source when it is 1. An empty folder in the final place is no
    // obstacle, and the placed folder ends up with mode 0777.
    EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/svc", "/volume2/svc", 0, nullptr), 0);
    EXPECT_EQ(ListDir("/volume2/svc"), (std::vector<std::string>{"data"}));
    EXPECT_EQ(ModeOf("/volume2/svc"), 0777u);
    EXPECT_EQ(ListDir("/volume2/@tmp"), (std::vector<std::string>{"svc"}));
    EXPECT_EQ(ReadFile("/volume2/@tmp/svc/leftover"), "another move's copy");
    EXPECT_FALSE(Exists("/volume1/s/svc"));

    WriteFile("/volume1/s/keep/x", "x");
    EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/keep", "/volume2/keep", 1, nullptr), 0);
    EXPECT_EQ(ReadFile("/volume2/keep/x"), "x");
    EXPECT_EQ(ReadFile("/volume1/s/keep/x"), "x");

    EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/missing", "/volume2/m", 0, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3B00);
    EXPECT_TRUE(SyslogContains("Failed to Copy share's data to @tmp: oldpath = /volume1/s/missing"));
    EXPECT_EQ(ZUVOCopyDirToExternal("", "/volume2/m", 0, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ListDir("/volume2/@tmp"), (std::vector<std::string>{"svc"}));
}

// A destination that holds data, other than the source itself, is never replaced: both stay.
TEST_F(CopyDir, TwoStepMoveKeepsADestinationWithData)
{
    WriteFile("/volume1/s/svc/data", "d");
    WriteFile("/volume2/svc/old", "theirs");
    EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/svc", "/volume2/svc", 0, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900);
    EXPECT_EQ(ListDir("/volume2/svc"), (std::vector<std::string>{"old"}));
    EXPECT_EQ(ReadFile("/volume1/s/svc/data"), "d");
    EXPECT_TRUE(ListDir("/volume2/@tmp").empty());
    WriteFile("/volume2/file", "a file");
    EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/svc", "/volume2/file", 0, nullptr), -1);
    EXPECT_EQ(ReadFile("/volume2/file"), "a file");
    EXPECT_EQ(ReadFile("/volume1/s/svc/data"), "d");
}

// A move whose copy left anything out keeps its source and removes its staged copy; with the caller's move
// option the staged entries are the only copy and stay.
TEST_F(CopyDir, TwoStepMoveOfAPartialCopyKeepsTheSource)
{
    struct Case {
        const char *name;
        bool cancel;
        bool pipe;
        bool full;
        int code;
    };
    // Each round keeps all its source entries: 4 for the cancel, and 5 with the pipe or with the
    // big file. Passing over an entry does not fail a plain tree copy, yet the move has to count
    // it as a failure, or removing the source would lose that entry.
    const Case cases[] = {
        {"passed-over pipe", false, true, false, 0x3B00},
        {"cancel", true, false, false, 0xA600},
        {"entry that did not fit, passed over", false, false, true, 0x3B00},
    };
    // 64 << 10 is 65536 bytes and the big file has 262144, so it cannot fit.
    MountTmpfs("/volume3", 64 << 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("/volume1/s/svc");
        for (int i = 0; i < 4; ++i) {
            WriteFile("/volume1/s/svc/f" + std::to_string(i), "x");
        }
        if (c.pipe) {
            ASSERT_EQ(::mkfifo("/volume1/s/svc/pipe", 0644), 0);
        }
        ZUVO_COPY_OPT opt = {};
        // CancelOnThird goes on counting from round to round, so it has to start from 0 again.
        g_calls = 0;
        opt.isCancelled = c.cancel ? CancelOnThird : nullptr;
        if (c.full) {
            WriteFile("/volume1/s/svc/big", std::string(256 << 10, 'x'));
        }
        const std::string vol = c.full ? "/volume3" : "/volume2";
        EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/svc", (vol + "/svc").c_str(), 0, &opt), -1);
        EXPECT_EQ(ZUVLCErrGet(), c.code);
        EXPECT_EQ(ListDir("/volume1/s/svc").size(), 4u + (c.pipe ? 1 : 0) + (c.full ? 1 : 0));
        EXPECT_FALSE(Exists(vol + "/svc"));
        EXPECT_TRUE(ListDir(vol + "/@tmp").empty());
    }

    RemoveTree("/volume1/s/svc");
    WriteFile("/volume1/s/svc/f", "moved");
    ASSERT_EQ(::mkfifo("/volume1/s/svc/pipe", 0644), 0);
    // f moves into the staging folder and the pipe stays behind, so neither side is complete.
    // Removing the staged part, as in the rounds above, would lose f.
    ZUVO_COPY_OPT move = {};
    move.move = 1;
    EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/svc", "/volume2/svc", 0, &move), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3B00);
    EXPECT_TRUE(Exists("/volume1/s/svc/pipe"));
    std::vector<std::string> staged = ListDir("/volume2/@tmp");
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(ReadFile("/volume2/@tmp/" + staged[0] + "/svc/f"), "moved");
    EXPECT_TRUE(SyslogContains("Partly moved data of /volume1/s/svc is kept in /volume2/@tmp/" + staged[0]));
}

// A placing that fails keeps the staged copy whenever it may be the only whole one: the caller's move option
// emptied the source into it, or the source was the destination itself and had been set aside.
TEST_F(CopyDir, TwoStepMoveKeepsTheStagedCopyWhenPlacingItFails)
{
    WriteFile("/volume1/s/svc/f", "moved");
    WriteFile("/volume2/svc/theirs", "keep me");
    ZUVO_COPY_OPT move = {};
    move.move = 1;
    EXPECT_EQ(ZUVOCopyDirToExternal("/volume1/s/svc", "/volume2/svc", 0, &move), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3900);
    EXPECT_EQ(ListDir("/volume2/svc"), (std::vector<std::string>{"theirs"}));
    std::vector<std::string> staged = ListDir("/volume2/@tmp");
    ASSERT_EQ(staged.size(), 1u);
    const std::string dir = "/volume2/@tmp/" + staged[0];
    EXPECT_EQ(ReadFile(dir + "/svc/f"), "moved");
    EXPECT_TRUE(SyslogContains("The copy of /volume1/s/svc is kept in " + dir));
    // Makes @tmp empty again, since the next part also expects exactly one folder in it.
    RemoveTree(dir);

    // Onto its own path, with a placing tool that fails: the folder is put back.
    WriteFile("/volume2/own/g", "mine");
    InstallTool("/bin/mv", ToolAnswer("", 1));
    // Source and destination are one path here, so the data standing there is no obstacle. The
    // live folder is set aside, and once mv has failed it has to return, which leaves two whole
    // copies: the live one and the staged one.
    EXPECT_EQ(ZUVOCopyDirToExternal("/volume2/own", "/volume2/own", 0, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x3A00);
    EXPECT_EQ(ListDir("/volume2/own"), (std::vector<std::string>{"g"}));
    EXPECT_EQ(ReadFile("/volume2/own/g"), "mine");
    staged = ListDir("/volume2/@tmp");
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(ListDir("/volume2/@tmp/" + staged[0]), (std::vector<std::string>{"own"}));
    EXPECT_EQ(ReadFile("/volume2/@tmp/" + staged[0] + "/own/g"), "mine");
}

// The place step called on its own knows only what stands: a staged copy whose source is gone, or was
// emptied into it by the move option, is the only copy and stays when placing it fails; a staged copy beside
// its whole source goes.
TEST_F(CopyDir, ThePlaceStepKeepsAStagedCopyWhoseSourceIsGoneOrEmpty)
{
    // In the third round a plain copy leaves the source whole, so the staged copy is a spare. In
    // the first two f exists nowhere else, whether the move option took it out of the source or
    // the source folder was removed as well.
    const struct {
        const char *name;
        bool move;
        bool removeSource;
        bool kept;
    } cases[] = {
        {"source emptied by the move option", true, false, true},
        {"source gone", true, true, true},
        {"source whole", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("/volume1/s/svc");
        // A copy kept by the round before would still lie here and break the check for an empty
        // @tmp.
        RemoveTree("/volume2/@tmp");
        WriteFile("/volume1/s/svc/f", "only here");
        WriteFile("/volume2/svc/theirs", "keep me");
        ZUVO_COPY_OPT opt = {};
        opt.move = c.move ? 1 : 0;
        char staged[4096];
        // Writes the path of the staged folder itself into staged, so f lies directly below it.
        // The place step needs this path, because each move stages in a folder of its own.
        ASSERT_EQ(CopyDirToTmp("/volume1/s/svc", "/volume2/svc", &opt, staged, sizeof staged), 0);
        if (c.removeSource) {
            RemoveTree("/volume1/s/svc");
        }
        EXPECT_EQ(CopyDirFromTmp("/volume1/s/svc", "/volume2/svc", staged, 0), -1);
        EXPECT_EQ(ZUVLCErrGet(), 0x3900);
        EXPECT_EQ(ListDir("/volume2/svc"), (std::vector<std::string>{"theirs"}));
        EXPECT_EQ(Exists(std::string(staged) + "/f"), c.kept);
        if (c.kept) {
            EXPECT_EQ(ReadFile(std::string(staged) + "/f"), "only here");
        } else {
            EXPECT_EQ(ReadFile("/volume1/s/svc/f"), "only here");
            EXPECT_TRUE(ListDir("/volume2/@tmp").empty());
        }
    }
}

} // namespace
