/*
 * Exercises the helpers that act on file systems: progress readers for mkfs and resize2fs, folder
 * sizes, folder creation, unmounting and the GUID lookup of external disks. Programs such as ps
 * and zuvomount are replaced by scripted tools, whose recorded calls show what a helper ran and
 * how often. Progress files and GUID tables lie in /tmp, so several tests put a foreign file in
 * their place, before the call or in the middle of it, and expect no answer from it. Output
 * variables start with values no success would give, which shows whether a failing call left them
 * alone.
 */
#include <cerrno>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvostorage/fs_util.h"

using namespace zuvo::test;

namespace {

constexpr uint64_t kMiB = 1048576;

// The tag is the device path without "/dev/", or without just its first slash, and with the other
// slashes turned into dots. It ends the names of the progress files, so /dev/vg1/volume_1 leads to
// /tmp/mkfs.progress.vg1.volume_1. That tag has 12 characters and needs 13 bytes, so a buffer of
// 12 is refused.
TEST(FSProgressTag, DevicePathsAndBuffers)
{
    struct Case {
        const char *dev;
        int cb;
        int result;
        const char *tag;
    } cases[] = {
        {"/dev/md2", 16, 0, "md2"},
        {"/dev/vg1/volume_1", 16, 0, "vg1.volume_1"},
        {"/tmp/x/y", 16, 0, "tmp.x.y"},
        {"/dev/vg1/volume_1", 12, -1, nullptr},  // a cut tag would name another file
        {"/dev/md2", 0, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dev);
        char buf[32] = "unchanged";
        EXPECT_EQ(ZUVOFSProgressTagGet(c.dev, buf, c.cb), c.result);
        if (c.tag) {
            EXPECT_STREQ(buf, c.tag);
        }
    }
    EXPECT_EQ(ZUVOFSProgressTagGet(nullptr, nullptr, 1), -1);
}

// A valid file holds two numbers with a slash between them, up to the largest 64-bit value, and
// the newline may be absent. If either number is missing, both outputs must keep their 7, so the
// "12" row must not store 12 as done.
TEST(FSMkfsStatus, ProgressFileLines)
{
    struct Case {
        const char *content;  // nullptr: no file
        int result;
        unsigned long long done, total;
        int code;
    } cases[] = {
        {"120/4000\n", 0, 120, 4000, 0},
        {"18446744073709551615/18446744073709551615", 0, ULLONG_MAX, ULLONG_MAX, 0},
        {"done\n", -1, 7, 7, 0x8100},
        {"12\n", -1, 7, 7, 0x8100},
        {"", -1, 7, 7, 0x8100},
        {nullptr, -1, 7, 7, ZUVLC_ERR_NO_SUCH_FILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(none)");
        // Removes the file of the row before, without which the row that wants no file would read
        // old content.
        unlink("/tmp/mkfs.progress.vg1.volume_1");
        if (c.content) {
            WriteFile("/tmp/mkfs.progress.vg1.volume_1", c.content);
        }
        unsigned long long done = 7, total = 7;
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOFSMkfsStatusGet("/dev/vg1/volume_1", &done, &total), c.result);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(total, c.total);
        if (c.code) {
            EXPECT_EQ(ZUVLCErrGet(), c.code);
        }
    }
    EXPECT_TRUE(SyslogContains("Failed to sscanf 'done' from file: /tmp/mkfs.progress.vg1.volume_1"));
}

TEST(FSExpandProgress, ReadsWhileTheResizeRunsAndGivesUpWithout)
{
    // Takes the waiting out of the retries, which would otherwise slow the test down.
    zuvo::platform::SetSleepScale(0);
    float percent = -1;
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n    1 /sbin/init\n"));
    EXPECT_EQ(ZUVOFSExpandProgress("/dev/md2", &percent), -1);
    EXPECT_EQ(percent, 0.0f);
    // Without a resize in the process list the call looks five times before it gives up. It also
    // sets percent to 0, so the -1 from above is gone.
    EXPECT_EQ(ToolCalls("/bin/ps").size(), 5u);

    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n   77 resize2fs -p /dev/md2\n"));
    WriteFile("/tmp/resize2fs.progress.md2", "42.75\n");
    EXPECT_EQ(ZUVOFSExpandProgress("/dev/md2", &percent), 0);
    EXPECT_FLOAT_EQ(percent, 42.75f);
}

// Any user may make the progress names in /tmp: what is not root's own file there tells no progress.
TEST(FSProgressFiles, APlantedFileTellsNoProgress)
{
    zuvo::platform::SetSleepScale(0);
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        // The content is well formed, so a refusal can only be due to the file itself.
        Plant(kind, "/tmp/mkfs.progress.vg1.volume_1", "120/4000\n");
        unsigned long long done = 7, total = 7;
        EXPECT_EQ(ZUVOFSMkfsStatusGet("/dev/vg1/volume_1", &done, &total), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
        EXPECT_EQ(done, 7u);
        Unplant(kind, "/tmp/mkfs.progress.vg1.volume_1");

        // The resize is seen three times, then it is gone.
        InstallScriptTool("/bin/ps", "n=$(cat /tmp/ps.count 2>/dev/null || echo 0); echo $((n+1)) > /tmp/ps.count\n"
                                     "echo '  PID COMMAND'\n[ $n -lt 3 ] && echo '   77 resize2fs /dev/md2'\nexit 0\n");
        // The script counts its runs in this file and lists the resize for counts 0, 1 and 2.
        // Removing the file starts the count again for the next kind of planted file.
        unlink("/tmp/ps.count");
        Plant(kind, "/tmp/resize2fs.progress.md2", "42.75\n");
        float percent = -1;
        // While the resize is listed, the reader may look at the file again and again. It must
        // refuse it each time and fail once the process is gone.
        EXPECT_EQ(ZUVOFSExpandProgress("/dev/md2", &percent), -1);
        EXPECT_EQ(percent, 0.0f);
        Unplant(kind, "/tmp/resize2fs.progress.md2");
    }
}

// Root's progress file swapped for another user's FIFO between root's look at it and its read does not
// hold the page's poll: the reader tells no progress.
TEST(FSProgressFiles, AFifoSwappedInAfterTheLookTellsNoProgress)
{
    zuvo::platform::SetSleepScale(0);
    // The resize is seen three times, then it is gone.
    InstallScriptTool("/bin/ps", "n=$(cat /tmp/ps.count 2>/dev/null || echo 0); echo $((n+1)) > /tmp/ps.count\n"
                                 "echo '  PID COMMAND'\n[ $n -lt 3 ] && echo '   77 resize2fs /dev/md2'\nexit 0\n");
    // One row for each progress reader. The function runs the reader and returns true if it failed
    // without telling any progress: mkfs has to leave its outputs at 7, while the resize reader
    // sets percent to 0.
    struct Row {
        const char *file;
        const char *content;
        std::function<bool()> noProgress;
    } rows[] = {
        {"/tmp/mkfs.progress.vg1.volume_1", "120/4000\n",
         [] {
             unsigned long long done = 7, total = 7;
             return ZUVOFSMkfsStatusGet("/dev/vg1/volume_1", &done, &total) == -1 && ZUVLCErrGet() == ZUVLC_ERR_OPEN &&
                    done == 7 && total == 7;
         }},
        {"/tmp/resize2fs.progress.md2", "42.75\n",
         [] {
             float percent = -1;
             return ZUVOFSExpandProgress("/dev/md2", &percent) == -1 && percent == 0.0f;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        unlink("/tmp/ps.count");
        WriteFile(row.file, row.content);
        // The reader runs in a child because opening a FIFO for reading blocks until a writer
        // comes, and none does here. The alarm ends such a child after five seconds, so a hang
        // fails this row instead of stopping the whole test program.
        const int rc = RunInChild([&] {
            alarm(5);
            // Armed before the reader runs, so that the swap falls between the reader's check of
            // the file and its read.
            RacePlant race(row.file, [&] {
                unlink(row.file);
                mkfifo(row.file, 0666);
            });
            const bool none = row.noProgress();
            // Whether the swap took place is asked first: without it the row would prove nothing,
            // whatever the reader said. A result of 1 means that progress was told in spite of the
            // FIFO.
            return !race.Done() ? 2 : none ? 0 : 1;
        });
        EXPECT_EQ(rc, 0) << "-1: the read hung on the FIFO; 2: nothing was put there";
        unlink(row.file);
    }
}

TEST(FSExpandProgress, UnreadableFileKeepsWaitingUntilTheResizeEnds)
{
    zuvo::platform::SetSleepScale(0);
    // Three looks see the resize with a file it has not written yet, then it is gone.
    InstallScriptTool("/bin/ps", "n=$(cat /tmp/ps.count 2>/dev/null || echo 0); echo $((n+1)) > /tmp/ps.count\n"
                                 "echo '  PID COMMAND'\n[ $n -lt 3 ] && echo '   77 resize2fs /dev/md2'\nexit 0\n");
    WriteFile("/tmp/resize2fs.progress.md2", "");
    float percent = -1;
    EXPECT_EQ(ZUVOFSExpandProgress("/dev/md2", &percent), -1);
    EXPECT_EQ(percent, 0.0f);
    // Three with the tool, then a fresh count of one plus four misses.
    EXPECT_EQ(ToolCalls("/bin/ps").size(), 7u);
    // Starts the script's count again, so the resize is listed for three more looks. This time the
    // file can be read, but a negative percentage is refused and logged.
    WriteFile("/tmp/ps.count", "0");
    WriteFile("/tmp/resize2fs.progress.md2", "-3\n");
    EXPECT_EQ(ZUVOFSExpandProgress("/dev/md2", &percent), -1);
    EXPECT_TRUE(SyslogContains("percent is illegal after fget and atof, progress file /tmp/resize2fs.progress.md2"));
}

TEST(FSFullDirSize, RegularFilesOfTheTreeWithoutDotNamesOrFolderLinks)
{
    MakeDirs("/tmp/tree/a/b");
    MakeDirs("/tmp/tree/.hidden");
    WriteFile("/tmp/tree/f1", std::string(100, 'x'));
    WriteFile("/tmp/tree/a/f2", std::string(20, 'x'));
    WriteFile("/tmp/tree/a/b/f3", std::string(3, 'x'));
    WriteFile("/tmp/tree/.dot", std::string(1000, 'x'));
    WriteFile("/tmp/tree/.hidden/f4", std::string(1000, 'x'));
    WriteFile("/tmp/big", std::string(5000, 'x'));
    // A link to a file counts with the size of its target, here 5000 bytes.
    ASSERT_EQ(symlink("/tmp/big", "/tmp/tree/a/file-link"), 0);
    // Links to folders inside the tree are not entered. Following this one would add the whole
    // system, and the loop below would lead back into its own parent.
    ASSERT_EQ(symlink("/", "/tmp/tree/root-link"), 0);
    ASSERT_EQ(symlink("..", "/tmp/tree/a/b/loop"), 0);
    ASSERT_EQ(symlink("/tmp/tree", "/tmp/tree-link"), 0);

    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // The sum is 100 + 20 + 3 + 5000 = 5123. The two files of 1000 bytes are left out, one for its
    // own dot name and one for its folder's.
    EXPECT_EQ(ZUVOFSGetFullDirSize("/tmp/tree"), 5123u);
    // A link to a folder is followed when it is the starting path itself.
    EXPECT_EQ(ZUVOFSGetFullDirSize("/tmp/tree-link"), 5123u);
    ASSERT_EQ(chdir("/tmp"), 0);
    // A relative path works too, with 20 + 3 + 5000 bytes below it, and the working directory must
    // be the same afterwards.
    EXPECT_EQ(ZUVOFSGetFullDirSize("tree/a"), 5023u);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, "/tmp");

    MakeDirs("/tmp/dots/.x");
    WriteFile("/tmp/dots/.a", "abc");
    // A folder with nothing but dot names is a valid 0. The next call also returns 0, but as a
    // failure, which only the error code tells.
    EXPECT_EQ(ZUVOFSGetFullDirSize("/tmp/dots"), 0u);
    EXPECT_EQ(ZUVOFSGetFullDirSize("/tmp/big"), 0u);
    EXPECT_EQ(ZUVLCErrGet(), 0xBE00);
    EXPECT_EQ(ZUVOFSGetFullDirSize(""), 0u);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

// The result is 0 if the folder fits, 1 if it does not and -1 on failure. The target has 1 MiB:
// photos with 512 KiB fits, music with 2 MiB does not. A null second argument leaves the middle
// folder out of the path.
TEST(FSCheckTargetFolderSize, ComparesTheFolderWithTheTargetsFreeSpace)
{
    MountTmpfs("/volume2", 1 * kMiB, "/dev/md3");
    MakeDirs("/volume1/share/sub/photos");
    WriteFile("/volume1/share/sub/photos/a", std::string(512 * 1024, 'x'));
    MakeDirs("/volume1/share/music");
    WriteFile("/volume1/share/music/b", std::string(2 * kMiB, 'x'));
    EXPECT_EQ(CheckTargetFolderSize("photos", "sub", "/volume1/share", "/volume2"), 0);
    EXPECT_EQ(CheckTargetFolderSize("music", nullptr, "/volume1/share", "/volume2"), 1);
    EXPECT_EQ(CheckTargetFolderSize("", nullptr, "/volume1/share", "/volume2"), -1);
    EXPECT_EQ(CheckTargetFolderSize("music", nullptr, "/volume1/share", nullptr), -1);
    // Joined with "/volume1/" the name makes a path of 1029 characters, which must give -1, not
    // the size of some shortened path.
    EXPECT_EQ(CheckTargetFolderSize(std::string(1020, 'n').c_str(), nullptr, "/volume1", "/volume2"), -1);
    EXPECT_TRUE(SyslogContains("CheckTargetFolderSize("));
}

// One call of ZUVOFSMkdirP and what it must leave behind. The err and code fields are compared
// only when result is not 0.
struct MkdirCase {
    const char *name;
    const char *existing;  // a regular file laid out first
    const char *path;
    int replace;
    int result;
    int err;
    int code;
    const char *stop;  // the rest of the path behind the stop position
};

// A file in the middle of the path gives ENOTDIR and stops before the part that could not be made,
// "/c". A file at the end gives EEXIST with nothing left over. With replace set, the file gives
// way to a folder in both places. Doubled and trailing slashes do no harm.
TEST(FSMkdirP, NonFoldersInTheWay)
{
    const MkdirCase cases[] = {
        {"parent is a file", "/tmp/m1/a/b", "/tmp/m1/a/b/c", 0, -1, ENOTDIR, 0xA100, "/c"},
        {"parent file replaced", "/tmp/m2/a/b", "/tmp/m2/a/b/c", 1, 0, 0, 0, ""},
        {"last is a file", "/tmp/m3/a/b/c", "/tmp/m3/a/b/c", 0, -1, EEXIST, 0x0800, ""},
        {"last file replaced", "/tmp/m4/a/b/c", "/tmp/m4/a/b/c/", 1, 0, 0, 0, ""},
        {"nothing there", nullptr, "/tmp/m5//x/y/", 0, 0, 0, 0, ""},
    };
    for (const MkdirCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing) {
            WriteFile(c.existing, "file");
        }
        char *stop = nullptr;
        // Cleared so that an errno of the row before cannot satisfy the check below.
        errno = 0;
        EXPECT_EQ(ZUVOFSMkdirP(c.path, &stop, c.replace, -1, -1, -1), c.result);
        ASSERT_NE(stop, nullptr);
        EXPECT_STREQ(stop, c.stop);
        if (c.result == 0) {
            struct stat st;
            ASSERT_EQ(stat(c.path, &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        } else {
            EXPECT_EQ(errno, c.err);
            EXPECT_EQ(ZUVLCErrGet(), c.code);
        }
    }
    EXPECT_EQ(ZUVOFSMkdirP("", nullptr, 0, -1, -1, -1), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (0 != *szPath)=[0]"));
}

// The last three arguments are owner, group and mode, and -1 leaves one unset. A given mode
// reaches new folders in full, though 0775 under umask 022 would come out as 0755. The folder that
// was there before keeps its 0700.
TEST(FSMkdirP, ModeUnderAClearedUmaskOnlyOnWhatItMakes)
{
    MakeDirs("/tmp/own", 0700);
    mode_t old = umask(022);
    // Owners cannot be told apart here: the sandbox maps no user but root.
    ASSERT_EQ(ZUVOFSMkdirP("/tmp/own/a/b", nullptr, 0, 0, 0, 0775), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/own", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat("/tmp/own/a/b", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u);  // not cut by the umask
    // umask can only be read by setting it, so this call sets the same value again and compares
    // what it returns.
    EXPECT_EQ(umask(022), 022u);           // restored

    ASSERT_EQ(ZUVOFSMkdirP("/tmp/own/c", nullptr, 0, -1, -1, -1), 0);
    ASSERT_EQ(stat("/tmp/own/c", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);  // 0777 under the caller's umask
    umask(old);
}

// A link inside a folder that others may write to counts as a non-folder in the way. Without
// replace the call fails as it does for a file; with replace the link itself is removed and a real
// folder takes its place. The folder behind the link must stay empty in both cases.
TEST(FSMkdirP, ALinkOthersCouldHavePlantedIsNeverWalked)
{
    // Only root is mapped here, so the link's planter is stood for by a folder others may write into.
    for (mode_t holderMode : {0777, 0775, 01777}) {
        SCOPED_TRACE(holderMode);
        // The number is printed in decimal, 0777 as 511, which is enough to give each mode folders
        // of its own.
        const std::string tag = std::to_string(holderMode);
        const std::string elsewhere = "/tmp/elsewhere" + tag;
        const std::string homes = "/volume1/homes" + tag;
        const std::string target = homes + "/guest/photos";
        MakeDirs(elsewhere);
        MakeDirs(homes);
        ASSERT_EQ(chmod(homes.c_str(), holderMode), 0);
        ASSERT_EQ(symlink(elsewhere.c_str(), (homes + "/guest").c_str()), 0);
        char *stop = nullptr;
        EXPECT_EQ(ZUVOFSMkdirP(target.c_str(), &stop, 0, 1024, 100, 0755), -1);
        EXPECT_EQ(errno, ENOTDIR);
        EXPECT_STREQ(stop, "/photos");
        EXPECT_FALSE(Exists(elsewhere + "/photos"));

        ASSERT_EQ(ZUVOFSMkdirP(target.c_str(), nullptr, 1, 1024, 100, 0755), 0);
        struct stat st;
        // lstat looks at the entry itself; stat would follow a link and report a folder even if
        // the link were still there.
        ASSERT_EQ(lstat((homes + "/guest").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(ListDir(elsewhere), std::vector<std::string>{});
    }
}
// The counterpart of the test above: here the link's holder is closed to others, so the path may
// lead through it. Replace must not remove such a link either, which is why both values are tried,
// the second time over folders that already exist.
TEST(FSMkdirP, TheSystemsOwnLinksAreWalkedAndKept)
{
    // A root-only folder holding a link to a folder, as the appliance's layout has them.
    MakeDirs("/tmp/layout/real");
    ASSERT_EQ(symlink("/tmp/layout/real", "/tmp/layout/alias"), 0);
    ASSERT_EQ(symlink("/tmp/layout/none", "/tmp/layout/dangling"), 0);
    for (int replace : {0, 1}) {
        SCOPED_TRACE(replace);
        char *stop = nullptr;
        EXPECT_EQ(ZUVOFSMkdirP("/tmp/layout/alias/@database/app", &stop, replace, 1024, 100, 0755), 0);
        EXPECT_STREQ(stop, "");
        // As the last part of the path, a link to a folder counts as the folder being there
        // already.
        EXPECT_EQ(ZUVOFSMkdirP("/tmp/layout/alias", nullptr, replace, -1, -1, -1), 0);
        struct stat st;
        ASSERT_EQ(lstat("/tmp/layout/alias", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_TRUE(Exists("/tmp/layout/real/@database/app"));
    }
    // A link of the layout that leads to no folder is still a non-folder in the way.
    errno = 0;
    EXPECT_EQ(ZUVOFSMkdirP("/tmp/layout/dangling/x", nullptr, 0, -1, -1, -1), -1);
    EXPECT_EQ(errno, ENOTDIR);
    // The missing target must not be created through the link.
    EXPECT_FALSE(Exists("/tmp/layout/none"));
}

// Puts the given lines behind a fixed /volume1 entry and binds the text over /proc/mounts, so the
// unmount tests need no real mounts.
void MountTable(const std::string &lines)
{
    BindFile("/proc/mounts", "/dev/md2 /volume1 ext4 rw 0 0\n" + lines);
}

TEST(FSIsoRemoteUnmount, RemovesTheMountsOfTheMaskAtAndBelowThePath)
{
    InstallTool("/usr/zuvo/bin/zuvomount");
    MountTable("/dev/loop0 /volume1/iso iso9660 ro 0 0\n"
               "//nas/share /volume1/iso/net cifs rw 0 0\n"
               "/dev/loop1 /volume1/iso2 udf ro 0 0\n"
               "/dev/loop2 /volume1/iso/with\\040blank udf ro 0 0\n"
               "/dev/loop3 /volume1/iso/ext ext3 rw 0 0\n");
    // The mask holds one bit per file-system type, 1 << ID: 0x1A0 is 0x100 for udf, 0x80 for
    // iso9660 and 0x20 for cifs, so the ext3 mount stays. The final 1 takes in the mounts below
    // the path. /volume1/iso2 is no such mount, and the \040 of the table has to reach the tool as
    // a blank.
    EXPECT_EQ(ZUVOFSIsoRemoteUnmount("/volume1/iso/", 0x1A0, 1), 0);
    std::vector<std::vector<std::string>> calls;
    for (const ToolCall &c : ToolCalls("/usr/zuvo/bin/zuvomount")) {
        calls.push_back(c.args);
    }
    EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"--remove", "/volume1/iso"},
                                                            {"--remove", "/volume1/iso/net"},
                                                            {"--remove", "/volume1/iso/with blank"}}));
}

TEST(FSIsoRemoteUnmount, ModesMasksAndTheFirstFailure)
{
    MountTable("/dev/loop0 /volume1/iso iso9660 ro 0 0\n"
               "/dev/loop1 /volume1/iso/a udf ro 0 0\n"
               "/dev/loop2 /volume1/iso/b udf ro 0 0\n"
               "/dev/loop3 /volume1/iso iso9660 ro 0 0\n");
    // The second argument of the tool is the path behind --remove, so exactly one mount refuses to
    // go.
    InstallScriptTool("/usr/zuvo/bin/zuvomount", "[ \"$2\" = /volume1/iso/a ] && exit 3\nexit 0\n");
    // 0x004 is the ext3 bit, which no line at or below the path has. Finding nothing to remove is
    // a success.
    EXPECT_EQ(ZUVOFSIsoRemoteUnmount("/volume1/iso", 0x004, 1), 0);
    EXPECT_TRUE(ToolCalls("/usr/zuvo/bin/zuvomount").empty());
    // With 0 as last argument only the path itself is unmounted, and once, though the table lists
    // it twice.
    EXPECT_EQ(ZUVOFSIsoRemoteUnmount("/volume1/iso", 0x1A0, 0), 0);
    ASSERT_EQ(ToolCalls("/usr/zuvo/bin/zuvomount").size(), 1u);
    // 0x100 selects udf alone, which makes /volume1/iso/a the first to be removed. The recorded
    // calls add up over the test, so the total of two is one from before plus this failure.
    EXPECT_EQ(ZUVOFSIsoRemoteUnmount("/volume1/iso", 0x100, 1), -1);
    auto calls = ToolCalls("/usr/zuvo/bin/zuvomount");
    ASSERT_EQ(calls.size(), 2u);  // stopped at /volume1/iso/a, /volume1/iso/b untouched
    EXPECT_EQ(calls.back().args[1], "/volume1/iso/a");
    EXPECT_TRUE(SyslogContains("Fail to umount /volume1/iso/a["));
    EXPECT_EQ(ZUVOFSIsoRemoteUnmount(nullptr, 0x1A0, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(FSExtDevGuid, ExternalVolumesByTheirDiskAndPartition)
{
    // Bit n stands for the disk with letter n, counted from a as 0: 0x2030000 has bits 16, 17 and
    // 25, which are q, r and z.
    SetPortMaps(0x2030000, 0x10, 0xf);  // USB sdq, sdr and sdz; eSATA sde; internal sda to sdd
    WriteFile("/tmp/usbguidtab", "sdr=\"GUID-R\"\nsdq=\"GUID-Q\"\n");
    WriteFile("/tmp/esataguidtab", "sde=\"GUID-E\"\n");
    MountTmpfs("/volumeUSB1/usbshare1-1", 4 * kMiB, "/dev/sdq");
    MountTmpfs("/volumeUSB2/usbshare2-1", 4 * kMiB, "/dev/sdr1");
    MountTmpfs("/volumeSATA1/satashare1-5", 4 * kMiB, "/dev/sde5");
    MountTmpfs("/volumeUSB3/usbshare3-2", 4 * kMiB, "/dev/sdz2");  // no GUID
    MountTmpfs("/volumeUSB4/usbshare4-1", 4 * kMiB, "/dev/sda1");  // an internal port
    // The result is 1 when a GUID was found, 0 when the path is on no external disk and -1 on
    // failure. The port decides, not the folder name: /volumeUSB4 is on sda and gives 0. A disk
    // mounted as a whole, like sdq, has partition 0. Unless the result is 1, guid and part keep
    // their start values.
    struct Case {
        const char *path;
        int result;
        const char *guid;
        int part;
    } cases[] = {
        {"/volumeUSB1/usbshare1-1/photos/a.jpg", 1, "GUID-Q", 0},
        {"/volumeUSB2/usbshare2-1/x", 1, "GUID-R", 1},
        {"/volumeSATA1/satashare1-5", 1, "GUID-E", 5},
        {"/volumeUSB3/usbshare3-2", -1, "", -7},
        {"/volumeUSB4/usbshare4-1", 0, "", -7},
        {"/volume1/share", 0, "", -7},
        {"/tmp/x", -1, "", -7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        char guid[64] = "";
        int part = -7;
        EXPECT_EQ(ZUVOFSExtDevGuidPartNumGet(c.path, guid, sizeof guid, &part), c.result);
        EXPECT_STREQ(guid, c.guid);
        EXPECT_EQ(part, c.part);
    }
    EXPECT_TRUE(SyslogContains("Failed to get GUID of sdz from /tmp/usbguidtab"));

    // A table put in place of root's between the look and the open gives no GUID.
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        // The table is written anew for each kind, empty, so GUID-P can only come from the planted
        // one.
        WriteFile("/tmp/usbguidtab", "");
        RacePlant race(kind, "/tmp/usbguidtab", "sdq=\"GUID-P\"\n");
        char guid[64] = "";
        int part = -7;
        EXPECT_EQ(ZUVOFSExtDevGuidPartNumGet("/volumeUSB1/usbshare1-1", guid, sizeof guid, &part), -1);
        // An empty table would fail the lookup as well, so the -1 above counts only if the swap
        // really happened.
        EXPECT_TRUE(race.Done());
        EXPECT_STREQ(guid, "");
        // The refused file must also be left as it was, neither removed nor rewritten.
        EXPECT_TRUE(StillPlanted(kind, "/tmp/usbguidtab", "sdq=\"GUID-P\"\n"));
        Unplant(kind, "/tmp/usbguidtab");
    }
}

}  // namespace
