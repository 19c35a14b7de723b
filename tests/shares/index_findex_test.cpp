/*
 * Exercises the queue and the database that file indexing keeps for a share, by calling the index
 * functions and reading the files they leave behind. An event on a path is turned into one text
 * line, appended to the queue in the metadata folder of the share that holds the path. Switching
 * indexing on or off for a share creates or removes its database, changes the queue and sends a
 * notice to the daemon, which a fake one records. The tests run against a sandboxed share model,
 * and the refusals are told apart by the error code left after a -1.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/fileindex_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/index.h"

using namespace zuvo::test;

namespace {

// Queue and database sit under @eaDir on the volume of the share, in a folder named after the
// share, so a line that went to the wrong share shows up in the other file.
constexpr char kQueue[] = "/volume1/@eaDir/share/ZUVO@file_index_queue";
constexpr char kOtherQueue[] = "/volume1/@eaDir/other/ZUVO@file_index_queue";
constexpr char kDb[] = "/volume1/@eaDir/share/ZUVO@.fileindexdb";

// The section plain has no fileindex line, which separates a share that is not indexed (0xD200)
// from a path in no share at all (0x0D00).
std::string IndexSmbConf()
{
    return ModelSmbConf() + "[share]\n\tpath=/volume1/share\n\tfileindex=yes\n" +
           "[other]\n\tpath=/volume1/other\n\tfileindex=yes\n" + "[plain]\n\tpath=/volume1/plain\n" +
           "[usbidx]\n\tpath=/volumeUSB1/usbshare1-1/idx\n\tfileindex=yes\n";
}

// Lays out the shares, their metadata folders and the index support before each test. Tests that
// need the support switched off use a plain TEST, since this set-up turns it on.
class FileIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        zuvo::platform::SetSleepScale(1);
        LayOutShareModel(IndexSmbConf());
        for (const char *dir : {"/volume1/share/#recycle", "/volume1/other", "/volume1/plain", "/volume1/@eaDir/share",
                                "/volume1/@eaDir/other"}) {
            MakeDirs(dir);
        }
        SetIndexSupport(true);
    }
};

TEST(FileIndexUnsupported, AddAndNotifyTouchNothing)
{
    LayOutShareModel(IndexSmbConf());
    MakeDirs("/volume1/@eaDir/share");
    SetIndexSupport(false, true);
    // The metadata folder exists at this point, so the missing queue checked below comes from the
    // refusal and not from a folder that could not be written.
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/share/a.txt", nullptr, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xD100);
    EXPECT_EQ(ZUVOIndexFindexNotify("share", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xD100);
    EXPECT_EQ(ZUVOShareFindexSet(1, "share"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xD100);
    EXPECT_FALSE(Exists(kQueue));
    EXPECT_EQ(IndexIsFileIndexSupported(), 0);
    EXPECT_EQ(IndexIsMediaIndexSupported(), 1);
    EXPECT_EQ(IndexIsPhotoSupported(), 1);
}

TEST_F(FileIndex, EventLinesGoToTheQueueOfTheShare)
{
    // For a rename (op 4) path is the new name and path2 the old one: y and x give "N:y:x". A move
    // into the recycle bin becomes a deletion of the old name, and a move out of it an addition of
    // the new one. With just one side in the bin, the line goes to the share of the other side, as
    // in the case that ends in "D:v" for a file moved from share into the bin of other.
    struct Case {
        const char *path;
        const char *path2;
        int op;
        const char *queue; // nullptr: refused
        const char *line;
        int code;
    } cases[] = {
        {"/volume1/share/a.txt", nullptr, 1, kQueue, "a:a.txt\n", 0},
        {"/volume1/share/dir/b", nullptr, 2, kQueue, "d:dir/b\n", 0},
        {"/volume1/share/c", nullptr, 3, kQueue, "A:c\n", 0},
        {"/volume1/share/u", nullptr, 5, kQueue, "U:u\n", 0},
        {"/volume1/share/d", nullptr, 6, kQueue, "D:d\n", 0},
        {"/volume1/share", nullptr, 6, kQueue, "D:\n", 0},
        {"/volume1/share/#recycle2/x", nullptr, 1, kQueue, "a:#recycle2/x\n", 0},
        {"/volume1/share/y", "/volume1/share/x", 4, kQueue, "N:y:x\n", 0},
        {"/volume1/share/#recycle/x", "/volume1/share/x", 4, kQueue, "D:x\n", 0},
        {"/volume1/share/x", "/volume1/share/#recycle/x", 4, kQueue, "A:x\n", 0},
        {"/volume1/share/z", "/volume1/other/w", 4, kQueue, "N:z:w\n", 0},
        {"/volume1/other/#recycle/w", "/volume1/share/v", 4, kQueue, "D:v\n", 0},
        {"/volume1/share/#recycle/x", nullptr, 1, nullptr, nullptr, 0x0D00},
        {"/volume1/share/#recycle", nullptr, 6, nullptr, nullptr, 0x0D00},
        {"/volume1/share/#recycle/a", "/volume1/share/#recycle/b", 4, nullptr, nullptr, 0x0D00},
        {"/volume1/share/dir/.DS_Store", nullptr, 1, nullptr, nullptr, 0x0D00},
        {"/volume1/share/@eaDir/a", nullptr, 1, nullptr, nullptr, 0x0D00},
        {"/volumeUSB1/usbshare1/a", nullptr, 1, nullptr, nullptr, 0x0D00},
        {"/volume1/", nullptr, 1, nullptr, nullptr, 0x0D00},
        {"/volume1/nowhere/a", nullptr, 1, nullptr, nullptr, 0x0D00},
        {"/volume1/plain/a", nullptr, 1, nullptr, nullptr, 0xD200},
        {"/volume1/share/y", nullptr, 4, nullptr, nullptr, 0x0D00},
        {"/volume1/share/x\nR:", nullptr, 1, nullptr, nullptr, 0x0D00},
        {"/volume1/share/x", nullptr, 9, nullptr, nullptr, 0x0D00},
    };
    // Lines are appended and the error code persists, so both queues and the code are cleared
    // first; otherwise a case could pass or fail on what an earlier one left.
    for (const Case &c : cases) {
        unlink(kQueue);
        unlink(kOtherQueue);
        ZUVLCErrSet(0);
        int rc = ZUVOIndexFindexAdd(c.path, c.path2, c.op);
        // A null queue marks a refused event; line is then not looked at, and the error code is
        // compared instead.
        if (c.queue != nullptr) {
            EXPECT_EQ(rc, 0) << c.path;
            EXPECT_EQ(ReadFile(c.queue), c.line) << c.path;
        } else {
            EXPECT_EQ(rc, -1) << c.path;
            EXPECT_EQ(ZUVLCErrGet(), c.code) << c.path;
            EXPECT_FALSE(Exists(kQueue)) << c.path;
        }
    }
    EXPECT_FALSE(Exists(kOtherQueue));
}

// An event lost because the share database was busy is told in the log; one outside every share is not.
TEST_F(FileIndex, EventLostToABusyShareDatabaseIsLogged)
{
    // Looks for the path in warnings alone, so a message of another priority that names it does
    // not count.
    auto warned = [](const std::string &path) {
        for (const auto &line : SyslogLines()) {
            if (line.priority == LOG_WARNING && line.text.find(path) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/nowhere/a", nullptr, 1), -1);
    EXPECT_FALSE(warned("/volume1/nowhere/a"));
    LockHolder smb("lock_smb", LOCK_EX);
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/share/a.txt", nullptr, 1), -1);
    // A path in no share leaves this same code, so the log is the one thing here that tells a lost
    // event from an irrelevant one.
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_TRUE(warned("/volume1/share/a.txt"));
    EXPECT_FALSE(Exists(kQueue));
}

TEST_F(FileIndex, RelativePathsAndAppending)
{
    MakeDirs("/volume1/share/dir");
    WriteFile("/volume1/share/up", "");
    ASSERT_EQ(chdir("/volume1/share/dir"), 0);
    // Relative names are resolved against the working folder and then cut to the part below the
    // share: "./a.txt" becomes dir/a.txt and "../up" becomes up. The name .hidden must keep its
    // dot, as it is no "./" prefix.
    EXPECT_EQ(ZUVOIndexFindexAdd("./a.txt", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexFindexAdd(".hidden", nullptr, 1), 0);
    EXPECT_EQ(ZUVOIndexFindexAdd("../up", nullptr, 1), 0);
    EXPECT_EQ(ReadFile(kQueue), "a:dir/a.txt\na:dir/.hidden\na:up\n");
    struct stat st;
    ASSERT_EQ(stat(kQueue, &st), 0);
    // The answer is 1 for a path in an indexed share, and 0 both for a share that is not indexed
    // and for a path in no share.
    EXPECT_EQ(ZUVOIndexFindexIsShareIndexed("./a.txt"), 1);
    EXPECT_EQ(ZUVOIndexFindexIsShareIndexed("/volume1/plain/a"), 0);
    EXPECT_EQ(ZUVOIndexFindexIsShareIndexed("/volume9/x"), 0);
}

TEST_F(FileIndex, RescanOnceAndTouch)
{
    // Op 7 makes sure that the queue file exists but adds no line to it; op 8 is the one that
    // writes "R:".
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/share", nullptr, 7), 0);
    EXPECT_TRUE(Exists(kQueue));
    EXPECT_EQ(ReadFile(kQueue), "");
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/share", nullptr, 8), 0);
    // The pending "R:" covers the whole share, so a rescan of a subfolder reports success and adds
    // nothing.
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/share/sub", nullptr, 8), 0);
    EXPECT_EQ(ReadFile(kQueue), "R:\n");
    // A rescan the daemon has taken into its working copy is pending as well.
    WriteFile(std::string(kOtherQueue) + ".tmp", "a:x\nr:\n");
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/other", nullptr, 8), 0);
    EXPECT_FALSE(Exists(kOtherQueue));
}

// The metadata folder is open to every user: a link planted in the queue's place must not have the line
// appended to the file it points at.
TEST_F(FileIndex, LinkInPlaceOfTheQueueIsNotFollowed)
{
    WriteFile("/volume1/victim", "keep\n", 0600);
    ASSERT_EQ(symlink("/volume1/victim", kQueue), 0);
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/share/a.txt", nullptr, 1), -1);
    EXPECT_EQ(ReadFile("/volume1/victim"), "keep\n");
    unlink(kQueue);
    // The second link points at a name that does not exist: an open that creates files would make
    // the target through it, which the first half cannot show.
    ASSERT_EQ(symlink("/volume1/planted", kQueue), 0);
    EXPECT_EQ(ZUVOIndexFindexAdd("/volume1/share/a.txt", nullptr, 1), -1);
    EXPECT_FALSE(Exists("/volume1/planted"));
}

TEST_F(FileIndex, ConcurrentWritersKeepEveryLine)
{
    constexpr int kWriters = 4;
    constexpr int kLines = 40;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kLines; ++i) {
                std::string path = "/volume1/share/w" + std::to_string(w) + "-" + std::to_string(i);
                // Failures are counted instead of asserted, because an expectation that fails in a
                // child is not seen by the parent. The count is at most 40 and so fits the eight
                // bits of an exit status.
                failed += ZUVOIndexFindexAdd(path.c_str(), nullptr, 1) != 0;
            }
            // _exit ends the child without running the exit handlers and the rest of the test run
            // it copied from the parent.
            _exit(failed);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    std::string queue = ReadFile(kQueue);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kLines; ++i) {
            // The newline at the end belongs to the search: without it "a:w0-1" would also be
            // found inside "a:w0-10".
            std::string line = "a:w" + std::to_string(w) + "-" + std::to_string(i) + "\n";
            EXPECT_NE(queue.find(line), std::string::npos) << line;
        }
    }
    // Once each line has been found, a total of 4 * 40 = 160 newlines rules out duplicates and
    // stray fragments with a newline of their own.
    EXPECT_EQ(std::count(queue.begin(), queue.end(), '\n'), kWriters * kLines);
}

TEST_F(FileIndex, NotifyTheDaemon)
{
    EXPECT_EQ(ZUVOIndexFindexNotify("share", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    {
        // The inner scope ends this daemon before the refusing one starts further down.
        FileIndexDaemon daemon;
        std::string name492(492, 'n');
        EXPECT_EQ(ZUVOIndexFindexNotify("share", 0), 0);
        EXPECT_EQ(ZUVOIndexFindexNotify(name492.c_str(), 1), 0);
        // A notice has a fixed size of 500 bytes, whatever the length of the name. A name of 492
        // characters arrives whole, while one of 495 loses its last three and still counts as
        // sent.
        EXPECT_EQ(ZUVOIndexFindexNotify((name492 + "xyz").c_str(), 1), 0);
        auto notices = daemon.Notices();
        ASSERT_EQ(notices.size(), 3u);
        EXPECT_EQ(notices[0].op, 0);
        EXPECT_EQ(notices[0].name, "share");
        EXPECT_EQ(notices[0].bytes, 500u);
        EXPECT_EQ(notices[1].op, 1);
        EXPECT_EQ(notices[1].name, name492);
        EXPECT_EQ(notices[2].name, name492);
    }
    // This daemon answers with -1. The call then fails without setting an error code, which the
    // zero set beforehand makes visible; with no daemon at all the code is 0x0900.
    FileIndexDaemon refusing(-1);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOIndexFindexNotify("share", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0);
}

TEST_F(FileIndex, SpaceForTheDatabase)
{
    MountTmpfs("/volume3", 10 << 20);
    EXPECT_EQ(ZUVOIndexFindexIsSpaceEnough("/volume3/docs"), 1);
    // One byte of content takes a whole block, so the free space drops just below the 10 MiB (10
    // << 20 bytes) of the mount and the answer changes from 1 to 0. The folder docs is not
    // created; the question is about its volume.
    WriteFile("/volume3/one-block", "x");
    EXPECT_EQ(ZUVOIndexFindexIsSpaceEnough("/volume3/docs"), 0);
    EXPECT_EQ(ZUVOIndexFindexIsSpaceEnough("/elsewhere/docs"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x8300);
}

TEST_F(FileIndex, SwitchOnCreatesDatabaseAndQueuesRescan)
{
    InstallFileIndexShell();
    // Without the metadata folder the switch has to create the folders itself.
    RemoveTree("/volume1/@eaDir");
    FileIndexDaemon daemon;
    ASSERT_EQ(ZUVOShareFindexSet(1, "share"), 0);
    struct stat st;
    ASSERT_EQ(stat(kDb, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    // The comma expression fills st again, now for the folder, before its mode is tested.
    EXPECT_TRUE(S_ISDIR((stat("/volume1/@eaDir", &st), st.st_mode)));
    RunResult tables = RunProgram({"/usr/bin/sqlite3", kDb, ".tables"});
    EXPECT_EQ(tables.out, "files\n");
    // The test queries the database with /usr/bin/sqlite3, a different path from the tool counted
    // here, so its own queries do not add to the calls.
    auto calls = ToolCalls("/usr/zuvo/bin/sqlite3");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{kDb}));
    EXPECT_EQ(ReadFile(kQueue), "R:\n");
    auto notices = daemon.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].op, 0);
    EXPECT_EQ(notices[0].name, "share");

    // A second switch replaces the database with an empty one; the pending rescan is not queued again.
    RunProgram({"/usr/bin/sqlite3", kDb, "INSERT INTO files VALUES('a', 1);"});
    ASSERT_EQ(ZUVOShareFindexSet(1, "share"), 0);
    // The row inserted above has gone, which shows that the file was replaced and not just kept
    // with its table.
    EXPECT_EQ(RunProgram({"/usr/bin/sqlite3", kDb, "SELECT count(*) FROM files;"}).out, "0\n");
    EXPECT_EQ(ReadFile(kQueue), "R:\n");
}

// A link planted in the database's place while the shell runs must not have the target opened up to 0777.
TEST_F(FileIndex, SwitchOnDoesNotOpenUpALinkedFile)
{
    InstallScriptTool("/usr/zuvo/bin/sqlite3", "ln -s /volume1/victim \"$1\"");
    WriteFile("/usr/zuvo/etc.defaults/fileindex.sql", "");
    WriteFile("/volume1/victim", "secret\n", 0600);
    FileIndexDaemon daemon;
    // The result is left unchecked, since the test is about the mode of the linked file whether
    // the switch succeeds or not.
    ZUVOShareFindexSet(1, "share");
    struct stat st;
    ASSERT_EQ(stat("/volume1/victim", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(FileIndex, SwitchOffRemovesDatabaseAndQueue)
{
    FileIndexDaemon daemon;
    // The journal of the database and the working copy of the queue have to go as well, so all
    // four files are laid out and the folder must end up empty.
    for (const std::string &f :
         {std::string(kDb), std::string(kDb) + "-journal", std::string(kQueue), std::string(kQueue) + ".tmp"}) {
        WriteFile(f, "x");
    }
    ASSERT_EQ(ZUVOShareFindexSet(2, "share"), 0);
    EXPECT_EQ(ListDir("/volume1/@eaDir/share"), std::vector<std::string>{});
    auto notices = daemon.Notices();
    ASSERT_EQ(notices.size(), 1u);
    // The switch takes 1 for on and 2 for off, but the notices carry 0 for on and 1 for off.
    EXPECT_EQ(notices[0].op, 1);
    // Nothing to remove is no error.
    EXPECT_EQ(ZUVOShareFindexSet(2, "share"), 0);
    EXPECT_EQ(ZUVOShareFindexSet(2, "nosuch"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1400);
}

TEST_F(FileIndex, RemovableDisksAndPaths)
{
    InstallFileIndexShell();
    EXPECT_EQ(ZUVOShareFindexSet(1, "usbshare1-1"), -1);
    EXPECT_EQ(ZUVOShareFindexSet(2, "satashare"), -1);
    // Both disks are refused before the database shell is started.
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/sqlite3").size(), 0u);
    ClearSyslog();
    EXPECT_EQ(ZUVOShareFindexSet(1, nullptr), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szName)=[0]"));

    char buf[4096];
    // The result is the length of the path without its terminating zero.
    EXPECT_EQ(ZUVOShareFindexDBPathGet("share", buf, sizeof buf), static_cast<int>(strlen(kDb)));
    EXPECT_STREQ(buf, kDb);
    // The name is looked up without regard to case, and the path is built with the share's own
    // spelling.
    EXPECT_EQ(ZUVOShareFindexQueuePathGet("SHARE", buf, sizeof buf), static_cast<int>(strlen(kQueue)));
    EXPECT_STREQ(buf, kQueue);
    EXPECT_EQ(ZUVOShareFindexQueuePathGet("share", nullptr, 10), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szOutQuenePath)=[0]"));
    EXPECT_EQ(ZUVOShareFindexDBPathGet("share", buf, 0), -1);
    EXPECT_TRUE(SyslogContains("Invaild Argument (cbOutLen > 0)=[0]"));
    // A buffer of 20 bytes is a valid argument but too short for the path, so the code differs
    // from that of a bad argument.
    EXPECT_EQ(ZUVOShareFindexDBPathGet("share", buf, 20), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xC300);
}

} // namespace
