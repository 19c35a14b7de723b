// The layer status file names the devices that a deletion deletes, and it and its lock lie in world-writable
// /tmp: what another user leaves at either name, before the call or between root's look and its open, is
// neither read, nor rewritten, nor archived, and stays where it is.
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"
#include "tests/support/foreign_file.h"
#include "tests/support/planted_name.h"
#include "tests/support/sandbox.h"
#include "tests/support/vspace_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

constexpr char kStatus[] = "/tmp/vspace_layer.status";
constexpr char kLock[] = "/tmp/vspace_layer.lock";
constexpr char kArchive[] = "/etc/space/vspace_layer.conf";
constexpr char kLine[] = "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,REFERENCE:/volume1\"\n";
constexpr char kRefused[] = "/tmp/vspace_layer.status is not a regular file of root's";

struct Set {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(1024);
    ~Set() { ZUVLCSzHashFree(p); }
    Set &Put(const char *k, const char *v)
    {
        ZUVLCSzHashSetValue(&p, k, v);
        return *this;
    }
};

// What a reader makes of the file: 0 and the HA device of md2's line, or -1 with the error.
std::string ReadHA(const char *uuid, const char *path)
{
    Set set;
    VSPACE_LAYER_KEY key{uuid, path};
    if (ZUVOVirtualSpaceLayerGet(kStatus, &key, &set.p, nullptr) != 0) {
        return "error " + std::to_string(ZUVLCErrGet());
    }
    const char *v = ZUVLCSzHashGetValue(set.p, "HA");
    return v != nullptr ? v : "(none)";
}

const std::string kNotFound = "error " + std::to_string(ZUVLC_ERR_NOT_FOUND);

TEST(VSpaceRootFile, APlantedStatusFileIsNeitherReadNorRewrittenAndStays)
{
    MakeDirs("/etc/space");
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        ClearSyslog();
        Plant(kind, kStatus, kLine);

        EXPECT_EQ(ReadHA("uuid-md2", nullptr), kNotFound);
        EXPECT_EQ(ReadHA(nullptr, "/dev/md2"), kNotFound);
        EXPECT_TRUE(SyslogContains(kRefused));
        char buf[64] = "";
        VSPACE_LAYER_PATH_KEY key{"/volume1", nullptr};
        EXPECT_EQ(ZUVOVirtualSpaceLayerPathGet(ZUVO_VSPACE_HA, &key, buf, sizeof buf), -1);
        EXPECT_EQ(ZUVOVirtualSpaceLayerSpacePathGet("/dev/drbd0", buf, sizeof buf), -1);

        Set set;
        set.Put("SPACE", "/dev/md3").Put("HA", "/dev/drbd1").Put("REFERENCE", "/volume2");
        EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-md3", set.p), -1);
        Set bare;
        bare.Put("SPACE", "/dev/md2").Put("REFERENCE", "/volume1");
        EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-md2", bare.p), -1);
        EXPECT_EQ(ZUVOVirtualSpaceLayerDelete("uuid-md2", 1), -1);
        EXPECT_EQ(ZUVOVirtualSpaceLayerDelete(nullptr, 1), -1);
        EXPECT_EQ(ZUVOVirtualSpaceLayerArchive(), -1);
        FILE *lock = nullptr;
        EXPECT_EQ(ZUVOVirtualSpaceLayerOpen(&lock, "a"), nullptr);
        EXPECT_EQ(lock, nullptr);

        EXPECT_TRUE(StillPlanted(kind, kStatus, kLine)) << ReadFile(kStatus);
        EXPECT_FALSE(Exists(kArchive)) << "nothing planted survives a restart";
        Unplant(kind, kStatus);
    }
}

TEST(VSpaceRootFile, APlantedLockFileIsNotTakenAndStays)
{
    WriteFile(kStatus, kLine);
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        ClearSyslog();
        Plant(kind, kLock, "");
        FILE *lock = nullptr;
        EXPECT_EQ(ZUVOVirtualSpaceLayerLock(2, &lock), -1);
        EXPECT_TRUE(SyslogContains("failed to fopen /tmp/vspace_layer.lock"));
        EXPECT_TRUE(SyslogContains("/tmp/vspace_layer.lock is not a regular file of root's"));
        EXPECT_EQ(ReadHA("uuid-md2", nullptr), "error " + std::to_string(ZUVLC_ERR_LOCK_TIMEOUT));
        EXPECT_TRUE(StillPlanted(kind, kLock, ""));
        Unplant(kind, kLock);
    }
    EXPECT_EQ(ReadHA("uuid-md2", nullptr), "/dev/drbd0");
    struct stat st {};
    ASSERT_EQ(lstat(kLock, &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "no other user may take the lock";
}

// The rewrite keeps the old file's owner and mode: root's own file stays root's.
TEST(VSpaceRootFile, TheRewrittenFileIsRootsOwn)
{
    MakeDirs("/etc/space");
    Set set;
    set.Put("SPACE", "/dev/md2").Put("HA", "/dev/drbd0").Put("REFERENCE", "/volume1");
    ASSERT_EQ(ZUVOVirtualSpaceLayerSet("uuid-md2", set.p), 0);
    struct stat st {};
    ASSERT_EQ(lstat(kStatus, &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(LayerStatusFile(), kLine);
    EXPECT_EQ(LayerArchiveFile(), kLine);
}

Planted gKind = Planted::kLinkToRootFile;
std::string gAt;
bool gRemoveFirst = false;
int gPlanted = 0;

// Plants at the race point of gAt, once, when the name is free; with gRemoveFirst root's file goes first, as
// another root process that deletes the whole set in between would remove it.
void PlantInBetween(const char *point, const char *path)
{
    struct stat st;
    if (std::string(point) != zuvo::platform::kRaceRunFileOpen || gAt != path || gPlanted != 0) {
        return;
    }
    if (gRemoveFirst) {
        unlink(path);
    }
    if (lstat(path, &st) == 0) {
        return;
    }
    ++gPlanted;
    Plant(gKind, path, "uuid-md2=\"SPACE:/dev/md2,HA:/dev/planted,REFERENCE:/volume1\"\n");
}

struct RaceHook {
    RaceHook(Planted kind, const char *at, bool removeFirst = false)
    {
        gKind = kind;
        gAt = at;
        gRemoveFirst = removeFirst;
        gPlanted = 0;
        zuvo::platform::RacePointHookSet(PlantInBetween);
    }
    ~RaceHook() { zuvo::platform::RacePointHookSet(nullptr); }
};

// A name that is free when root looks may be taken by another user before root opens it: the first write of
// the file, and the making of the lock file. A reader looks at root's own file, but another root process may
// delete the whole set before the reader opens it, and the name is free again.
TEST(VSpaceRootFile, ANamePlantedBetweenTheLookAndTheOpenIsNotTaken)
{
    MakeDirs("/etc/space");
    const std::string planted = "uuid-md2=\"SPACE:/dev/md2,HA:/dev/planted,REFERENCE:/volume1\"\n";
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        {
            SCOPED_TRACE("the first write makes the file");
            RaceHook hook(kind, kStatus);
            Set set;
            set.Put("SPACE", "/dev/md3").Put("HA", "/dev/drbd1").Put("REFERENCE", "/volume2");
            EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-md3", set.p), -1);
            EXPECT_EQ(gPlanted, 1);
            EXPECT_TRUE(StillPlanted(kind, kStatus, planted));
            EXPECT_FALSE(Exists(kArchive));
            Unplant(kind, kStatus);
        }
        {
            SCOPED_TRACE("a reader opens the file");
            WriteFile(kStatus, kLine);
            RaceHook hook(kind, kStatus, true);
            EXPECT_EQ(ReadHA(nullptr, "/dev/md2"), kNotFound);
            EXPECT_EQ(gPlanted, 1);
            gPlanted = 0;
            gRemoveFirst = false;
            FILE *lock = nullptr;
            EXPECT_EQ(ZUVOVirtualSpaceLayerOpen(&lock, "r"), nullptr);
            EXPECT_EQ(gPlanted, 0) << "the planted name is refused before any open";
            EXPECT_TRUE(StillPlanted(kind, kStatus, planted));
            Unplant(kind, kStatus);
        }
        {
            SCOPED_TRACE("the lock file is made");
            unlink(kLock);
            RaceHook hook(kind, kLock);
            FILE *lock = nullptr;
            EXPECT_EQ(ZUVOVirtualSpaceLayerLock(1, &lock), -1);
            EXPECT_EQ(gPlanted, 1);
            EXPECT_TRUE(StillPlanted(kind, kLock, planted));
            Unplant(kind, kLock);
        }
    }
}

} // namespace
