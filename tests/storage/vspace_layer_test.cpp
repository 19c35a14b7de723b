/*
 * Checks the vspace layer functions directly on small hand-written status files, with no layer
 * driver or device behind them. A line of the status file maps a UUID to a quoted list of
 * NAME:value pairs. The parser turns that list into a hash set and an optional linked list,
 * lookups find a line by UUID, space path or pair value, and the devices of a space are read from
 * the resulting set. The last tests cover the lock file and the open/close pair that holds it
 * around access to the status file.
 */
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

// Must be the path the library itself uses, because the space path lookup, the info check and the
// open call take no file name.
constexpr char kStatus[] = "/tmp/vspace_layer.status";
constexpr char kLine[] =
    "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n";

// Owns one hash table for the length of a scope. Library calls get the address of p, so the
// destructor frees whatever table p holds at the end.
struct Set {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(1024);
    ~Set() { ZUVLCSzHashFree(p); }
    // A missing key becomes "(none)", since building a std::string from a null pointer is
    // undefined.
    std::string operator[](const char *key) const
    {
        const char *v = ZUVLCSzHashGetValue(p, key);
        return v ? v : "(none)";
    }
};

TEST(VSpaceTable, RowsNamesAndDevicesOfASet)
{
    EXPECT_STREQ(ZUVOVirtualSpaceImplNameGet(ZUVO_VSPACE_HA), "HA");
    EXPECT_STREQ(ZUVOVirtualSpaceImplNameGet(ZUVO_VSPACE_SNAPSHOT_ORG), "SNAPSHOT_ORG");
    EXPECT_STREQ(ZUVOVirtualSpaceImplNameGet(ZUVO_VSPACE_FCACHE), "FCACHE");
    // Types are bit values, HA being 4, and 3 belongs to no layer, so the name lookup answers
    // null.
    EXPECT_EQ(ZUVOVirtualSpaceImplNameGet(3), nullptr);
    EXPECT_EQ(ZUVOVirtualSpaceImplGet(8), nullptr);
    EXPECT_TRUE(SyslogContains("Not found implementation of 8"));
    EXPECT_EQ(gVSpaceLayerImpl[3].type, 0);

    Set set;
    char buf[128] = "untouched";
    ZUVLCSzHashSetValue(&set.p, "SPACE", "/dev/md2");
    // Success does not mean the buffer was written: a caller has to preset it with whatever should
    // stand when the set has no layer.
    EXPECT_EQ(ZUVOVirtualSpaceTopDevGet(set.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "untouched");  // no layer present
    // FCACHE goes in before HA, yet it must come out on top: the order of the layers decides, not
    // the order of insertion.
    ZUVLCSzHashSetValue(&set.p, "FCACHE", "/dev/mapper/cachedev_0");
    ZUVLCSzHashSetValue(&set.p, "HA", "/dev/drbd0");
    EXPECT_EQ(ZUVOVirtualSpaceTopDevGet(set.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/mapper/cachedev_0");
    // The path has 22 characters and needs 23 bytes with its terminator, so 8 must be refused
    // rather than filled with a prefix.
    EXPECT_EQ(ZUVOVirtualSpaceTopDevGet(set.p, buf, 8), -1);  // a cut device would be another one
    // Asking for one named layer that is absent is an error, unlike asking for the top of a set
    // without layers.
    EXPECT_EQ(ZUVOVirtualSpaceLayerDevGet(set.p, ZUVO_VSPACE_SNAPSHOT_ORG, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVOVirtualSpaceLayerDevGet(set.p, ZUVO_VSPACE_HA, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(ZUVOVirtualSpaceLayerDevGet(nullptr, ZUVO_VSPACE_HA, buf, sizeof buf), -1);
    EXPECT_TRUE(SyslogContains("BAD PARAMETERS"));

    SPACE_INFO space{};
    ASSERT_EQ(ZUVOVirtualSpaceDevFill(set.p, &space), 0);
    EXPECT_STREQ(space.szTopDev, "/dev/mapper/cachedev_0");
    EXPECT_STREQ(space.szSnapshotOrgDev, "");
}

TEST(VSpaceEntryParse, PairsIntoASetAndAList)
{
    Set set;
    VSPACE_LAYER_ENTRY *list = nullptr;
    // The leading and the doubled comma make empty pieces, which are skipped without ending the
    // parse.
    ASSERT_EQ(ZUVOVirtualSpaceLayerEntryParse(",SPACE:/dev/md2,,HA:/dev/drbd0,X:a:b,REFERENCE:/volume1", &set.p,
                                              &list),
              0);
    EXPECT_EQ(set["HA"], "/dev/drbd0");
    EXPECT_EQ(set["X"], "a:b");  // the first ':' splits
    std::vector<std::string> entries;
    for (const VSPACE_LAYER_ENTRY *e = list; e; e = e->pNext) {
        entries.push_back(std::to_string(e->type) + " " + e->szName + "=" + e->szValue);
    }
    // The list keeps the order of the text. HA carries its type 4, while names that are not layers
    // get -1 and are still kept.
    EXPECT_EQ(entries, (std::vector<std::string>{"-1 SPACE=/dev/md2", "4 HA=/dev/drbd0", "-1 X=a:b",
                                                 "-1 REFERENCE=/volume1"}));
    ZUVOVirtualSpaceLayerEntryListFree(list);

    Set bad;
    list = nullptr;
    // A piece without ':' ends the parse but the call still returns 0. Pairs before it stay in the
    // set, later ones are lost, so the return value alone does not prove a complete set.
    EXPECT_EQ(ZUVOVirtualSpaceLayerEntryParse("SPACE:/dev/md3,garbage,HA:/dev/drbd1", &bad.p, &list), 0);
    EXPECT_EQ(bad["SPACE"], "/dev/md3");
    EXPECT_EQ(bad["HA"], "(none)");
    EXPECT_EQ(list, nullptr);  // not stored after a bad piece
    EXPECT_TRUE(SyslogContains("bad entry [garbage]"));

    ZUVLSZHASH *none = nullptr;
    EXPECT_EQ(ZUVOVirtualSpaceLayerEntryParse("SPACE:x", &none, nullptr), -1);
    EXPECT_EQ(ZUVOVirtualSpaceLayerEntryParse(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(VSpaceLayerGet, ByUUIDAndBySpacePath)
{
    // The broken line lacks its closing quote and names the same space as kLine, which follows it.
    // The lookup by /dev/md2 has to pass over it and return /dev/drbd0, not x.
    WriteFile(kStatus, std::string("other=\"SPACE:/dev/md3\"\nbroken=\"SPACE:/dev/md2,HA:x\n") + kLine);
    // Each case sets either the UUID or the path. "/dev/md" is a prefix of listed paths and must
    // not match, so the whole value counts.
    struct Case {
        const char *uuid;
        const char *path;
        int result;
        const char *ha;
        const char *uuidKey;
    } cases[] = {
        {"uuid-md2", nullptr, 0, "/dev/drbd0", ""},
        {nullptr, "/dev/md2", 0, "/dev/drbd0", "uuid-md2"},
        {nullptr, "/dev/md3", -1, nullptr, nullptr},  // a SPACE pair without a comma after it
        {"nobody", nullptr, -1, nullptr, nullptr},
        {nullptr, "/dev/md", -1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uuid ? c.uuid : c.path);
        Set set;
        VSPACE_LAYER_KEY key{c.uuid, c.path};
        EXPECT_EQ(ZUVOVirtualSpaceLayerGet(kStatus, &key, &set.p, nullptr), c.result);
        if (c.result == 0) {
            EXPECT_EQ(set["HA"], c.ha);
            // A lookup by path also stores the UUID of the line it found, under the key UUID.
            EXPECT_EQ(set["UUID"], c.uuidKey);
        } else {
            EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_NOT_FOUND);
        }
    }
    unlink(kStatus);
    Set set;
    VSPACE_LAYER_KEY key{"uuid-md2", nullptr};
    EXPECT_EQ(ZUVOVirtualSpaceLayerGet(kStatus, &key, &set.p, nullptr), -1);
    // A missing file reports the same error as a missing line.
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_NOT_FOUND);
}

TEST(VSpaceSpacePath, AnyValueOfALineGivesItsSpace)
{
    // The malformed lines come first to show that the scan survives them. The last line has
    // neither closing quote nor line end, and /volume5 must still lead to /dev/md5.
    WriteFile(kStatus, std::string("x=\n=\nno equals\nshort=\"\n\"\nlast=\"SPACE:/dev/md9,HA:/dev/drbd9\"") +
                           "\n" + kLine + "tail=\"SPACE:/dev/md5,REFERENCE:/volume5");  // no line end
    struct Case {
        const char *dev;
        int result;
        const char *space;
    } cases[] = {
        {"/dev/drbd0", 0, "/dev/md2"},
        {"/dev/md2", 0, "/dev/md2"},
        {"/volume1", 0, "/dev/md2"},
        {"/dev/drbd9", 0, "/dev/md9"},
        {"/volume5", 0, "/dev/md5"},
        {"/dev/sda", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dev);
        char buf[128] = "";
        EXPECT_EQ(ZUVOVirtualSpaceLayerSpacePathGet(c.dev, buf, sizeof buf), c.result);
        EXPECT_STREQ(buf, c.space);
    }
    // This is the error left by /dev/sda, the one failing case, so that case has to stay last in
    // the table.
    EXPECT_EQ(ZUVLCErrGet(), 0x0600);
    // Four bytes cannot hold "/dev/md2", which needs nine with its terminator.
    char small[4];
    EXPECT_EQ(ZUVOVirtualSpaceLayerSpacePathGet("/dev/drbd0", small, sizeof small), -1);
    unlink(kStatus);
    char buf[128];
    EXPECT_EQ(ZUVOVirtualSpaceLayerSpacePathGet("/dev/drbd0", buf, sizeof buf), -1);
    // Here a missing file has an error of its own, different from the one for a device found in no
    // line.
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
}

TEST(VSpaceInfoCheck, FillsOrClearsTheDevicesOfASpace)
{
    SPACE_INFO space{};
    std::strcpy(space.szPath, "/dev/md2");
    std::strcpy(space.szTopDev, "stale");
    EXPECT_EQ(ZUVOVirtualSpaceInfoCheck(&space), 0);  // no file
    EXPECT_STREQ(space.szTopDev, "");
    WriteFile(kStatus,
              "u=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/origin,REFERENCE:/volume1\"\n");
    EXPECT_EQ(ZUVOVirtualSpaceInfoCheck(&space), 0);
    // The snapshot origin lies above HA, so it is both the top device and the snapshot device.
    EXPECT_STREQ(space.szTopDev, "/dev/mapper/origin");
    EXPECT_STREQ(space.szSnapshotOrgDev, "/dev/mapper/origin");
    // The file exists but has no line for this space: the call still succeeds, and the devices of
    // /dev/md2 must not survive in the structure.
    std::strcpy(space.szPath, "/dev/md3");
    EXPECT_EQ(ZUVOVirtualSpaceInfoCheck(&space), 0);
    EXPECT_STREQ(space.szTopDev, "");
    EXPECT_STREQ(space.szSnapshotOrgDev, "");
    EXPECT_EQ(ZUVOVirtualSpaceInfoCheck(nullptr), 0);
}

TEST(VSpaceLock, NeitherTruncatesNorFollowsAndSharesOrExcludes)
{
    WriteFile("/tmp/vspace_layer.lock", "kept\n");
    FILE *lock = nullptr;
    ASSERT_EQ(ZUVOVirtualSpaceLayerLock(2, &lock), 0);
    ZUVOVirtualSpaceLayerUnlock(&lock);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(ReadFile("/tmp/vspace_layer.lock"), "kept\n");

    unlink("/tmp/vspace_layer.lock");
    WriteFile("/etc/precious", "precious\n");
    // A symbolic link at the lock path must make the lock fail, leaving the file it points to as
    // it was.
    ASSERT_EQ(symlink("/etc/precious", "/tmp/vspace_layer.lock"), 0);
    EXPECT_EQ(ZUVOVirtualSpaceLayerLock(2, &lock), -1);
    EXPECT_EQ(ReadFile("/etc/precious"), "precious\n");
    unlink("/tmp/vspace_layer.lock");
    ASSERT_EQ(mkfifo("/tmp/vspace_layer.lock", 0666), 0);  // would block an open for writing
    EXPECT_EQ(ZUVOVirtualSpaceLayerLock(1, &lock), -1);
    unlink("/tmp/vspace_layer.lock");

    // A shared holder in another process lets a shared lock through.
    int ready[2];
    // The child writes one byte once it holds the lock, and the parent's read waits for it, so the
    // second lock is really tried while the first is held.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        FILE *held = nullptr;
        if (ZUVOVirtualSpaceLayerLock(1, &held) != 0) {
            _exit(1);
        }
        (void)!write(ready[1], "x", 1);
        // Keeps the lock held until the parent kills the child.
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(ZUVOVirtualSpaceLayerLock(1, &lock), 0);
    ZUVOVirtualSpaceLayerUnlock(&lock);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ZUVOVirtualSpaceLayerLock(3, &lock), -1);
    ZUVOVirtualSpaceLayerUnlock(nullptr);
}

TEST(VSpaceOpenClose, WritingArchivesTheFile)
{
    // The archive is written here on close, so the directory has to exist first.
    MakeDirs("/etc/space");
    FILE *lock = nullptr;
    FILE *fp = ZUVOVirtualSpaceLayerOpen(&lock, "a");
    ASSERT_NE(fp, nullptr);
    ASSERT_NE(lock, nullptr);
    std::fputs(kLine, fp);
    // Closing after a write copies the status file to the archive, releases the lock and nulls the
    // caller's pointer.
    ZUVOVirtualSpaceLayerClose(fp, &lock);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(ReadFile("/etc/space/vspace_layer.conf"), kLine);
    EXPECT_EQ(ListDir("/etc/space"), std::vector<std::string>{"vspace_layer.conf"});  // no temporary copy left
    // A marker that differs from the status file, so an archive run on the read-only close would
    // show.
    WriteFile("/etc/space/vspace_layer.conf", "kept\n");
    fp = ZUVOVirtualSpaceLayerOpen(&lock, "r");
    ASSERT_NE(fp, nullptr);
    ZUVOVirtualSpaceLayerClose(fp, &lock);
    EXPECT_EQ(ReadFile("/etc/space/vspace_layer.conf"), "kept\n");  // reading does not archive
    unlink(kStatus);
    EXPECT_EQ(ZUVOVirtualSpaceLayerOpen(&lock, "r"), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    // A failed open must not leave the lock with the caller, who has no file to close.
    EXPECT_EQ(lock, nullptr);
}

}  // namespace
