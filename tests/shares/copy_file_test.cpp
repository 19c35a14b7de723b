/*
 * Tests for copying and moving single files between share folders, run on real files in a sandbox.
 * The fixture lays out a source and a destination folder and a zeroed option block; a test then
 * plants files, sets options, calls the copy code and checks the return value, the error code and
 * what is left on disk. Callbacks for errors, progress and cancelling are plain functions, so they
 * talk to the tests through globals. Expected failures return -1, and the code read back by
 * ZUVLCErrGet tells one cause from another, so it has to be read before the next call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/meta_kernel.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/stat.h"
#include "zuvoshares/copy.h"

using namespace zuvo::test;

namespace {

// Global because the onError hook takes a bare function with no context argument. SetUp empties
// it, and a test that loops over cases must empty it again per case.
std::vector<std::pair<std::string, int>> g_errors;
void RecordError(const char *path, int code)
{
    g_errors.emplace_back(path, code);
}

// GoogleTest builds a new fixture for each test, so options set on opt_ never leak into the next
// one.
class CopyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_errors.clear();
        // The ACL step of a copy runs this tool; ToolCalls reads its runs back later.
        InstallTool("/usr/zuvo/bin/zuvoacltool");
        MakeDirs("/volume1/s");
        MakeDirs("/volume1/t");
    }
    // All zero means overwrite 0: a taken destination name is skipped with success unless a test
    // asks for something else.
    ZUVO_COPY_OPT opt_ = {};
};

// Uses lstat, so a symlink would report its own mode and not its target's. The 07777 mask drops
// the file type but keeps the setuid, setgid and sticky bits.
mode_t ModeOf(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(CopyFile, CopyKeepsModeTimesAndDosBits)
{
    WriteFile("/volume1/s/a.txt", "content", 0640);
    // The order is access, modify, create, as the three time checks after the copy confirm. Three
    // different values would expose a swap.
    struct timespec times[3] = {{1400000000, 5}, {1410000000, 7}, {1300000000, 0}};
    ASSERT_EQ(ZUVLCFileUTime("/volume1/s/a.txt", ZUVLC_UTIME_ACCESS_MODIFY | ZUVLC_UTIME_CREATE, times), 0);
    {
        int fd = ::open("/volume1/s/a.txt", O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(zuvo::platform::DosAttrFcntl(fd, zuvo::platform::kFcntlDosSetHidden), 0);
        ::close(fd);
    }
    mode_t old = ::umask(022);
    opt_.copyAcl = 1;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/a.txt", "/volume1/t/a.txt", &opt_), 0);
    // umask can only be read by setting it, so this one call both checks the mask the copy left
    // behind and restores the one the test started with.
    EXPECT_EQ(::umask(old), 022) << "the caller's umask comes back";
    EXPECT_EQ(ModeOf("/volume1/t/a.txt"), 0640u);
    ZUVOSTAT st = {};
    ASSERT_EQ(ZUVLCFileStat("/volume1/t/a.txt", ZUVOST_FLAG_STAT | ZUVOST_FLAG_DOS_ATTR | ZUVOST_FLAG_CREATE_TIME, &st),
              0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1410000000);
    EXPECT_EQ(st.st_atim.tv_sec, 1400000000);
    EXPECT_EQ(st.st_crtim.tv_sec, 1300000000);
    EXPECT_NE(st.st_dosattr & ZUVO_DOS_ATTR_HIDDEN, 0u);
    EXPECT_EQ(ReadFile("/volume1/t/a.txt"), "content");
    std::vector<ToolCall> acl = ToolCalls("/usr/zuvo/bin/zuvoacltool");
    ASSERT_EQ(acl.size(), 1u);
    EXPECT_EQ(acl[0].args, (std::vector<std::string>{"-copy", "/volume1/s/a.txt", "/volume1/t/a.txt"}));
    // As root without keepOwner, the copy is given the default owner (this sandbox maps no uid 1024).
    EXPECT_TRUE(SyslogContains("failed to fchown destination to uid=1024, gid=100"));
}

TEST_F(CopyFile, OntoItselfLeavesTheFileAlone)
{
    WriteFile("/volume1/s/a", "same");
    // Two names for one inode. A rewrite that emptied the destination first would destroy the
    // source too, so even with overwrite set the copy must notice this and succeed without
    // writing.
    ASSERT_EQ(::link("/volume1/s/a", "/volume1/t/a"), 0);
    opt_.overwrite = 1;
    EXPECT_EQ(ZUVOCopyFileCopy("/volume1/s/a", "/volume1/t/a", &opt_, -1, 0), 0);
    EXPECT_EQ(ReadFile("/volume1/s/a"), "same");
}

// One overwrite setting with its expected outcome. A code of 0 means that no error is expected and
// that onError must not be called.
struct OverwriteCase {
    int overwrite;
    int result;
    int code;
    const char *content;
};

TEST_F(CopyFile, ExistingDestinationFollowsOverwrite)
{
    const OverwriteCase cases[] = {
        {1, 0, 0, "new"},
        {0, 0, 0, "old old"},
        {-1, -1, 0xA300, "old old"},
    };
    for (const OverwriteCase &c : cases) {
        SCOPED_TRACE(c.overwrite);
        g_errors.clear();
        // The two modes differ so that the later 0644 check shows whose bits survive: the
        // destination's, whether it was rewritten, skipped or refused.
        WriteFile("/volume1/s/a", "new", 0600);
        WriteFile("/volume1/t/a", "old old", 0644);
        opt_.overwrite = c.overwrite;
        opt_.onError = RecordError;
        // Clears any code left by the previous case, so a match below can only come from this
        // call.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/a", "/volume1/t/a", &opt_), c.result);
        EXPECT_EQ(ReadFile("/volume1/t/a"), c.content);
        EXPECT_EQ(ModeOf("/volume1/t/a"), 0644u) << "a rewrite keeps the permission bits it had";
        if (c.code != 0) {
            EXPECT_EQ(ZUVLCErrGet(), c.code);
            ASSERT_EQ(g_errors.size(), 1u);
            // The callback is given the source path, although it is the destination that is in the
            // way.
            EXPECT_EQ(g_errors[0], (std::pair<std::string, int>{"/volume1/s/a", c.code}));
        } else {
            EXPECT_TRUE(g_errors.empty());
        }
    }
}

TEST_F(CopyFile, CollisionNames)
{
    struct Case {
        const char *taken;
        const char *free;
    };
    // The number goes before the last dot of the last path component. A leading dot does not start
    // an extension, so ".profile" gets it at the end, and the dot in the folder "v1.0" is ignored.
    const Case cases[] = {
        {"/volume1/t/a.txt", "/volume1/t/a (1).txt"},
        {"/volume1/t/.profile", "/volume1/t/.profile (1)"},
        {"/volume1/t/dir/archive.tar.gz", "/volume1/t/dir/archive.tar (1).gz"},
        {"/volume1/t/v1.0/README", "/volume1/t/v1.0/README (1)"},
    };
    for (const Case &c : cases) {
        WriteFile(c.taken, "x");
        char buf[4096];
        EXPECT_EQ(CopyUniqueNameGet(c.taken, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, c.free);
    }
    WriteFile("/volume1/t/a (1).txt", "x");
    char buf[4096];
    EXPECT_EQ(CopyUniqueNameGet("/volume1/t/a.txt", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/volume1/t/a (2).txt");
    // The answer needs 20 characters and a terminator. Ten bytes cannot hold it, and the call
    // fails instead of returning a shortened name.
    EXPECT_EQ(CopyUniqueNameGet("/volume1/t/a.txt", buf, 10), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);

    // Used as makeName: the copy lands under the first free name.
    WriteFile("/volume1/s/a.txt", "from s");
    opt_.makeName = CopyUniqueNameGet;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/a.txt", "/volume1/t/a.txt", &opt_), 0);
    EXPECT_EQ(ReadFile("/volume1/t/a (2).txt"), "from s");
    EXPECT_EQ(ReadFile("/volume1/t/a.txt"), "x");
}

TEST_F(CopyFile, AllNinetyEightNamesTaken)
{
    WriteFile("/volume1/t/n", "x");
    // Takes "n (1)" to "n (98)", which together with "n" itself leaves no candidate to try.
    for (int i = 1; i <= 98; ++i) {
        WriteFile("/volume1/t/n (" + std::to_string(i) + ")", "x");
    }
    char buf[4096];
    ZUVLCErrSet(0);
    EXPECT_EQ(CopyUniqueNameGet("/volume1/t/n", buf, sizeof(buf)), -1);
    // Running out of names returns -1 without setting a code. It is the file copy further down
    // that turns this into 0x0800.
    EXPECT_EQ(ZUVLCErrGet(), 0);
    WriteFile("/volume1/s/n", "y");
    opt_.makeName = CopyUniqueNameGet;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/n", "/volume1/t/n", &opt_), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0800);
}

TEST_F(CopyFile, FatNames)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // Only the last component is cleaned: "x:y" survives as a folder while the eight reserved
    // characters after it become eight dashes. A tab is left as it is.
    const Case cases[] = {
        {"/volumeUSB1/usbshare/a:b?.txt", "/volumeUSB1/usbshare/a-b-.txt"},
        {"/v/x:y/\"*<>|\\\r\n", "/v/x:y/--------"},
        {"/v/tab\there", "/v/tab\there"},
    };
    for (const Case &c : cases) {
        char buf[4096];
        EXPECT_EQ(ZUVOCopyStrReplaceFatReservedChar(c.in, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, c.out);
    }
    // A cut name would be another file's.
    char small[12];
    // This name has 12 characters and needs 13 bytes with its terminator. The next one, with 11,
    // fills the buffer exactly.
    EXPECT_EQ(ZUVOCopyStrReplaceFatReservedChar("/v/long:name", small, sizeof(small)), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xC300);
    EXPECT_EQ(ZUVOCopyStrReplaceFatReservedChar("/v/long:nam", small, sizeof(small)), 0);
    EXPECT_STREQ(small, "/v/long-nam");
    // None of these is an absolute path with a last component to clean.
    for (const char *bad : {"/", "relative/a", ""}) {
        char buf[64];
        EXPECT_EQ(ZUVOCopyStrReplaceFatReservedChar(bad, buf, sizeof(buf)), -1) << bad;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    }

    // A copy told its destination is FAT writes the clean name.
    WriteFile("/volume1/s/a:b?.txt", "data");
    EXPECT_EQ(ZUVOCopyFileCopy("/volume1/s/a:b?.txt", "/volume1/t/a:b?.txt", nullptr, 1, 0), 0);
    // Comparing the whole listing also proves that nothing was created under the unclean name.
    EXPECT_EQ(ListDir("/volume1/t"), (std::vector<std::string>{"a-b-.txt"}));
}

TEST_F(CopyFile, FatSizeLimit)
{
    int fd = ::open("/volume1/s/big", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 4 GiB plus one byte. ftruncate makes the file sparse, so the test needs no such disk space.
    ASSERT_EQ(::ftruncate(fd, 4294967297LL), 0);
    ::close(fd);
    WriteFile("/volume1/t/big", "keep me");
    opt_.overwrite = 1;
    // The size has to be checked before the destination is truncated, or the refusal would already
    // have cost the old content.
    EXPECT_EQ(ZUVOCopyFileCopy("/volume1/s/big", "/volume1/t/big", &opt_, 1, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xA400);
    EXPECT_EQ(ReadFile("/volume1/t/big"), "keep me") << "a refused rewrite does not empty the old file";
    // The skip is decided ahead of the size limit, so the same oversized source now gives success.
    opt_.overwrite = 0;
    EXPECT_EQ(ZUVOCopyFileCopy("/volume1/s/big", "/volume1/t/big", &opt_, 1, 0), 0) << "a taken name is skipped";
}

TEST_F(CopyFile, LargeFilesNeedTheRoom)
{
    MountTmpfs("/volume2", 16 << 20);
    int fd = ::open("/volume1/s/large", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 128 MiB plus one byte against a 16 MiB volume. The copy must fail without leaving a partial
    // file there.
    ASSERT_EQ(::ftruncate(fd, 134217729LL), 0);
    ::close(fd);
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/large", "/volume2/large", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2900);
    EXPECT_FALSE(Exists("/volume2/large"));
}

TEST_F(CopyFile, PlantedLinksAndPipesAtTheDestination)
{
    WriteFile("/volume1/s/a", "attacker-chosen content");
    WriteFile("/etc/victim", "precious");
    ASSERT_EQ(::symlink("/etc/victim", "/volume1/t/a"), 0);
    ASSERT_EQ(::mkfifo("/volume1/t/p", 0666), 0);
    WriteFile("/volume1/s/p", "data");
    opt_.overwrite = 1;
    // Overwrite permits replacing a file, not writing through a symlink to whatever it points at.
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/a", "/volume1/t/a", &opt_), -1);
    EXPECT_EQ(ReadFile("/etc/victim"), "precious");
    // Opening the pipe for writing would wait for a reader for ever.
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/p", "/volume1/t/p", &opt_), -1);
    // Nor does a pipe as the source hang the copy.
    ASSERT_EQ(::mkfifo("/volume1/s/fifo", 0666), 0);
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/fifo", "/volume1/t/fifo", &opt_), -1);
    EXPECT_FALSE(Exists("/volume1/t/fifo"));
}

TEST_F(CopyFile, PlantedHardLinkAtTheDestinationIsNotRewritten)
{
    WriteFile("/volume1/s/a", "attacker-chosen content");
    WriteFile("/volume1/private", "precious", 0600);
    // Unlike a symlink, this looks like an ordinary regular file; only its link count of two gives
    // it away. Since the source is a different inode, it is refused, whereas a copy onto itself
    // succeeds.
    ASSERT_EQ(::link("/volume1/private", "/volume1/t/a"), 0);
    opt_.overwrite = 1;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/a", "/volume1/t/a", &opt_), -1);
    EXPECT_EQ(ReadFile("/volume1/private"), "precious");
    EXPECT_EQ(ModeOf("/volume1/private"), 0600u);
}

TEST_F(CopyFile, MoveWithinAFileSystemIsARename)
{
    WriteFile("/volume1/s/a", "moved");
    struct stat before;
    ASSERT_EQ(::stat("/volume1/s/a", &before), 0);
    opt_.move = 1;
    opt_.keepOwner = 1;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/a", "/volume1/t/a", &opt_), 0);
    struct stat after;
    ASSERT_EQ(::stat("/volume1/t/a", &after), 0);
    // The source still exists while a copy is made, so a copy would need a new inode. The same
    // number means the file itself was renamed.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(Exists("/volume1/s/a"));
    // An existing destination: skipped with overwrite 0, refused with -1.
    WriteFile("/volume1/s/b", "b");
    WriteFile("/volume1/t/b", "old");
    opt_.overwrite = 0;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/b", "/volume1/t/b", &opt_), 0);
    opt_.overwrite = -1;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/b", "/volume1/t/b", &opt_), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xA300);
    // The move option is still set, yet neither the skip, which reports success, nor the refusal
    // may remove the source.
    EXPECT_EQ(ReadFile("/volume1/s/b"), "b");
    EXPECT_EQ(ReadFile("/volume1/t/b"), "old");
}

TEST_F(CopyFile, MoveAcrossVolumesCopiesThenUnlinks)
{
    // A rename cannot cross file systems, which forces the copy and unlink path.
    MountAttrVolume("/volume2", 16 << 20);
    MakeDirs("/volume2/t");
    WriteFile("/volume1/s/a", "across");
    opt_.move = 1;
    opt_.clearArchiveBit = 1;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/a", "/volume2/t/a", &opt_), 0);
    EXPECT_EQ(ReadFile("/volume2/t/a"), "across");
    EXPECT_FALSE(Exists("/volume1/s/a"));
}

int g_cancelAfter = 0;
// Lets g_cancelAfter polls pass and then cancels for good. Starting at 1, the first poll brings it
// to 0 and returns 0; the second brings it to -1 and returns 1.
int CancelLater()
{
    return --g_cancelAfter < 0 ? 1 : 0;
}
// SetUp does not clear this, so another test that records progress must do so first.
std::vector<std::pair<int64_t, int64_t>> g_progress;
void RecordProgress(int64_t a, int64_t b)
{
    g_progress.emplace_back(a, b);
}

TEST_F(CopyFile, DataCopyProgressShrinkAndCancel)
{
    const std::string data = PatternBytes(9 * 1024 * 1024, 3);
    WriteFile("/volume1/s/d", data);
    int in = ::open("/volume1/s/d", O_RDONLY);
    int out = ::open("/volume1/t/d", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    // Asked for more than the file holds: the copy ends at its end with success.
    EXPECT_EQ(ZUVOCopyFileCopyFd(in, out, 20 * 1024 * 1024, RecordProgress, nullptr), 0);
    EXPECT_EQ(ReadFile("/volume1/t/d"), data);
    // Each pair is the bytes of this step and the running total. 9 MiB arrives as one 8 MiB step
    // and a final 1 MiB, so the totals are 8388608 and 9437184.
    EXPECT_EQ(g_progress, (std::vector<std::pair<int64_t, int64_t>>{{8388608, 8388608}, {1048576, 9437184}}));
    // The first copy left the source at its end. Without rewinding there would be no data left to
    // cancel.
    ASSERT_EQ(::lseek(in, 0, SEEK_SET), 0);
    g_cancelAfter = 1;
    EXPECT_EQ(ZUVOCopyFileCopyFd(in, out, static_cast<int64_t>(data.size()), nullptr, CancelLater), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xA600);
    EXPECT_EQ(ZUVOCopyFileCopyFd(-1, out, 1, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    ::close(in);
    ::close(out);

    // A cancelled file copy removes what it wrote, keeps the source and reports success.
    g_cancelAfter = 1;
    opt_.isCancelled = CancelLater;
    opt_.move = 1;
    // A second volume makes the move copy data, which a rename would not, so there is something to
    // cancel. It has ample room for 9 MiB, which rules out a failure for lack of space.
    MountAttrVolume("/volume2", 32 << 20);
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/d", "/volume2/d", &opt_), 0);
    EXPECT_FALSE(Exists("/volume2/d"));
    EXPECT_TRUE(Exists("/volume1/s/d"));
}

TEST_F(CopyFile, BadArguments)
{
    EXPECT_EQ(ZUVOCopyFileCopy(nullptr, "/volume1/t/a", nullptr, -1, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    opt_.onError = RecordError;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/missing", "/volume1/t/a", &opt_), -1);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].first, "/volume1/s/missing");
    MakeDirs("/volume1/t/isdir");
    WriteFile("/volume1/s/f", "f");
    opt_.overwrite = 1;
    EXPECT_EQ(ZUVOCopyFileCopyEx("/volume1/s/f", "/volume1/t/isdir", &opt_), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xA200);
    struct stat64 st;
    // The stat result is a required output, so null is refused as a bad argument. The next call
    // passes null only for the last one and gets as far as finding the file missing.
    EXPECT_EQ(ZUVOCopyOpenAndCheckIsRegular("/volume1/s/f", O_RDONLY, 0, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOCopyOpenAndCheckIsRegular("/volume1/s/none", O_RDONLY, 0, &st, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    // A directory can be opened read-only, so it is the check for a regular file that has to
    // reject it.
    EXPECT_EQ(ZUVOCopyOpenAndCheckIsRegular("/volume1/t/isdir", O_RDONLY, 0, &st, nullptr), -1);
}

} // namespace
