#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/vspace_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

constexpr char kStatus[] = "/tmp/vspace_layer.status";
constexpr char kLine[] =
    "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n";

struct Set {
    ZUVLSZHASH *p = ZUVLCSzHashAlloc(1024);
    ~Set() { ZUVLCSzHashFree(p); }
    Set &Put(const char *k, const char *v)
    {
        ZUVLCSzHashSetValue(&p, k, v);
        return *this;
    }
};

std::string Str(const ZUVLSZHASH *set)
{
    char *s = ZUVOVirtualSpaceLayerEntryToStr(set);
    std::string out = s ? s : "(null)";
    std::free(s);
    return out;
}

TEST(VSpaceEntryToStr, PairsInTableOrderWhateverTheKeys)
{
    struct Case {
        std::vector<std::pair<const char *, const char *>> pairs;
        const char *text;
    } cases[] = {
        {{{"FCACHE", "/dev/mapper/cachedev_0"}, {"REFERENCE", "/volume1"}, {"UUID", "u"}, {"HA", "/dev/drbd0"},
          {"SPACE", "/dev/md2"}},
         "SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1"},
        {{{"REFERENCE", "/volume1"}, {"SNAPSHOT_ORG", "/dev/mapper/vol1-origin"}},
         ",SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1"},
        {{{"SPACE", "/dev/md2"}, {"FCACHE", ""}, {"REFERENCE", "/volume1"}}, "SPACE:/dev/md2,REFERENCE:/volume1"},
        {{{"UUID", "u"}}, ""},
        // Values the reader would split into other pairs or the file into other lines.
        {{{"SPACE", "/dev/md2"}, {"REFERENCE", "iqn.a,HA:/dev/sda"}}, "(null)"},
        {{{"SPACE", "/dev/md2"}, {"REFERENCE", "t\"\nother=\"SPACE:/dev/md9"}}, "(null)"},
    };
    for (const Case &c : cases) {
        Set set;
        for (auto [k, v] : c.pairs) {
            set.Put(k, v);
        }
        EXPECT_EQ(Str(set.p), c.text);
    }
    Set empty;
    EXPECT_EQ(Str(empty.p), "(null)");
    EXPECT_EQ(Str(nullptr), "(null)");
}

TEST(VSpaceLayerSet, WritesRewritesAndRemovesTheLineAndArchivesIt)
{
    MakeDirs("/etc/space");
    WriteFile(kStatus, "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n");
    Set set;
    set.Put("FCACHE", "/dev/mapper/cachedev_0").Put("REFERENCE", "/volume1").Put("HA", "/dev/drbd0");
    set.Put("SPACE", "/dev/md2");
    ASSERT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md2", set.p), 0);
    std::string both = std::string("other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n") + kLine;
    EXPECT_EQ(LayerStatusFile(), both);
    EXPECT_EQ(LayerArchiveFile(), both);

    // The set as the drivers read it back, with "UUID", after its last layer went.
    Set read;
    VSPACE_LAYER_KEY key{nullptr, "/dev/md2"};
    ASSERT_EQ(ZUVOVirtualSpaceLayerGet(kStatus, &key, &read.p, nullptr), 0);
    ZUVLCSzHashRemoveKey(read.p, "HA");
    ZUVLCSzHashRemoveKey(read.p, "FCACHE");
    ASSERT_EQ(read.p->nItems, 3);
    ASSERT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md2", read.p), 0);
    EXPECT_EQ(LayerStatusFile(), "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n");
    EXPECT_EQ(LayerArchiveFile(), LayerStatusFile());
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md2", read.p), 0);  // no line left to remove

    Set empty;
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md2", empty.p), 0);
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet(nullptr, set.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);

    // An archive copy that fails is a failure of the write (the line itself is in place).
    RemoveTree("/etc/space");
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md2", set.p), -1);
    EXPECT_TRUE(SyslogContains("failed to archive layer file for space[uuid-of-md2]"));
    EXPECT_EQ(LayerStatusFile(), both);
}

TEST(VSpaceLayerSet, NothingToRemoveWithoutAFileLeavesTheArchiveAlone)
{
    // /tmp emptied (a new start) while the archive still holds another space's layers: a space without layers
    // changes nothing, so the archive is neither copied over nor removed.
    MakeDirs("/etc/space");
    const std::string kept = "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n";
    WriteFile("/etc/space/vspace_layer.conf", kept);
    Set set;
    set.Put("SPACE", "/dev/md2").Put("REFERENCE", "/volume1");
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md2", set.p), 0);
    EXPECT_FALSE(Exists(kStatus));
    EXPECT_EQ(LayerArchiveFile(), kept);
}

TEST(VSpaceLayerSet, FullTmpKeepsTheFileAsItWas)
{
    MakeDirs("/etc/space");
    MountFullVolume("/tmp", {{"vspace_layer.status", kLine}, {"vspace_layer.lock", ""}});
    Set set;
    set.Put("SPACE", "/dev/md3").Put("HA", "/dev/drbd1").Put("REFERENCE", "/volume2");
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md3", set.p), -1);
    EXPECT_TRUE(SyslogContains("failed to set key value (uuid-of-md3/SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2)"));
    EXPECT_EQ(LayerStatusFile(), kLine);
    for (const std::string &name : ListDir("/tmp")) {
        EXPECT_EQ(name.rfind("vspace_layer.status.", 0), std::string::npos) << name;  // no temporary file left
    }
}

// The first write of the file that fails leaves no file: an empty one would be copied over an archive that
// still holds the layers of other spaces.
TEST(VSpaceLayerSet, AFirstWriteThatFailsLeavesNoFile)
{
    MakeDirs("/etc/space");
    const std::string kept = "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n";
    WriteFile("/etc/space/vspace_layer.conf", kept);
    MountFullVolume("/tmp", {{"vspace_layer.lock", ""}});
    Set set;
    set.Put("SPACE", "/dev/md2").Put("HA", "/dev/drbd0").Put("REFERENCE", "/volume1");
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md2", set.p), -1);
    EXPECT_FALSE(Exists(kStatus));
    Set bare;
    bare.Put("SPACE", "/dev/md3").Put("REFERENCE", "/volume2");
    EXPECT_EQ(ZUVOVirtualSpaceLayerSet("uuid-of-md3", bare.p), 0);
    EXPECT_EQ(LayerArchiveFile(), kept);
}

// The archive is the layer set that survives a restart: a copy cut short (a disk that takes only part of
// it, as a power cut mid-write would) leaves the old archive as it was, and no temporary copy behind.
TEST(VSpaceLayerArchive, CopyCutShortKeepsTheOldArchive)
{
    MakeDirs("/etc/space");
    const std::string old = "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n";
    WriteFile("/etc/space/vspace_layer.conf", old);
    WriteFile(kStatus, old + kLine + kLine);
    EXPECT_EQ(RunWithFileSizeLimit(old.size() + 20, [] { return ZUVOVirtualSpaceLayerArchive() == -1 ? 0 : 1; }), 0);
    EXPECT_EQ(LayerArchiveFile(), old);
    EXPECT_EQ(TemporaryFilesIn("/etc/space"), std::vector<std::string>{});
    EXPECT_EQ(ZUVOVirtualSpaceLayerArchive(), 0);
    EXPECT_EQ(LayerArchiveFile(), old + kLine + kLine);
    // Without a status file (a new start empties /tmp) the archive is all there is: it stays.
    unlink(kStatus);
    EXPECT_EQ(ZUVOVirtualSpaceLayerArchive(), 0);
    EXPECT_EQ(LayerArchiveFile(), old + kLine + kLine);
}

TEST(VSpaceLayerDelete, OneLineOrTheWholeFileAndTheArchiveFollows)
{
    MakeDirs("/etc/space");
    EXPECT_EQ(ZUVOVirtualSpaceLayerDelete("uuid-of-md2", 1), 0);  // no file
    WriteFile(kStatus, std::string(kLine) + "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n");
    EXPECT_EQ(ZUVOVirtualSpaceLayerDelete("nobody", 0), 0);
    EXPECT_EQ(LayerArchiveFile(), "");
    EXPECT_EQ(ZUVOVirtualSpaceLayerDelete("uuid-of-md2", 1), 0);
    EXPECT_EQ(LayerStatusFile(), "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n");
    EXPECT_EQ(LayerArchiveFile(), LayerStatusFile());
    EXPECT_EQ(ZUVOVirtualSpaceLayerDelete(nullptr, 1), 0);
    EXPECT_FALSE(Exists(kStatus));
    EXPECT_FALSE(Exists("/etc/space/vspace_layer.conf"));  // no stale layers for the next start
}

TEST(VSpaceLayerPathGet, LayerDeviceByReferenceOrSpacePath)
{
    WriteFile(kStatus, std::string("x=\nbroken\n") + kLine +
                           "u3=\"SPACE:/dev/md3,SNAPSHOT_ORG:/dev/mapper/vol2-origin,REFERENCE:/volume2\"");
    struct Case {
        int type;
        const char *reference;
        const char *space;
        int result;
        const char *dev;
        int code;
    } cases[] = {
        {ZUVO_VSPACE_HA, "/volume1", nullptr, 0, "/dev/drbd0", 0},
        {ZUVO_VSPACE_FCACHE, nullptr, "/dev/md2", 0, "/dev/mapper/cachedev_0", 0},
        {ZUVO_VSPACE_SNAPSHOT_ORG, "/volume2", "/dev/md2", 0, "/dev/mapper/vol2-origin", 0},  // reference first
        {ZUVO_VSPACE_SNAPSHOT_ORG, "/volume1", nullptr, -1, "", ZUVLC_ERR_NOT_FOUND},
        {ZUVO_VSPACE_HA, "/volume9", nullptr, -1, "", 0x0600},
        {3, "/volume1", nullptr, -1, "", ZUVLC_ERR_BAD_PARAMETER},
        {ZUVO_VSPACE_HA, nullptr, nullptr, -1, "", ZUVLC_ERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + (c.reference ? c.reference : "-"));
        char buf[128] = "";
        VSPACE_LAYER_PATH_KEY key{c.reference, c.space};
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOVirtualSpaceLayerPathGet(c.type, &key, buf, sizeof buf), c.result);
        EXPECT_STREQ(buf, c.dev);
        if (c.code != 0) {
            EXPECT_EQ(ZUVLCErrGet(), c.code);
        }
    }
    EXPECT_TRUE(SyslogContains("Unknown vspace type: 3 "));
}

TEST(VSpaceCommonInput, SetAndUUIDOfAListedSpaceAndItsLayerBits)
{
    AddVolumeSpaces({{2, 1}, {3, 2}});
    WriteFile(kStatus, kLine);
    for (auto [path, bits, uuid] : {std::tuple{"/dev/md2", 5, "uuid-of-md2"}, {"/dev/md3", 0, "uuid-of-md3"}}) {
        ListedSpace space(path);
        ASSERT_NE(space.p, nullptr);
        int got = -1;
        EXPECT_EQ(ZUVOVirtualSpaceLayerNumGet(space.p, &got), 0);
        EXPECT_EQ(got, bits) << path;
        char *szUUID = nullptr;
        ZUVLSZHASH *set = nullptr;
        ASSERT_EQ(ZUVOVirtualSpaceCommonInputGet(space.p, &szUUID, &set), 0);
        EXPECT_STREQ(szUUID, uuid);
        EXPECT_STREQ(ZUVLCSzHashGetValue(set, "SPACE"), path);
        EXPECT_STREQ(ZUVLCSzHashGetValue(set, "REFERENCE"), bits ? "/volume1" : "/volume2");
        EXPECT_EQ(set->nItems, bits ? 5 : 2);  // the read set also names its line
        ZUVOVirtualSpaceListFree(szUUID, set);
    }
    EXPECT_EQ(ZUVOVirtualSpaceCommonInputGet(nullptr, nullptr, nullptr), -1);
    int bits;
    EXPECT_EQ(ZUVOVirtualSpaceLayerNumGet(nullptr, &bits), -1);
}

TEST(VSpaceConfEnum, OneEntryPerRowThenTheEnd)
{
    VSPACE_CONF *conf = nullptr;
    ASSERT_EQ(ZUVOVirtualSpaceConfEnum(&conf), 3);
    EXPECT_EQ(conf[0].type, ZUVO_VSPACE_HA);
    EXPECT_EQ(conf[1].type, ZUVO_VSPACE_SNAPSHOT_ORG);
    EXPECT_EQ(conf[2].type, ZUVO_VSPACE_FCACHE);
    EXPECT_EQ(conf[3].type, 0);
    EXPECT_EQ(conf[3].pConfig, nullptr);
    ZUVOVirtualSpaceConfListFree(conf);
    ZUVOVirtualSpaceConfListFree(nullptr);
    EXPECT_EQ(ZUVOVirtualSpaceConfEnum(nullptr), -1);
}

TEST(VSpaceFill, RecordsTheSetFillsTheSpaceAndGivesTheTopDevice)
{
    MakeDirs("/etc/space");
    Set set;
    set.Put("SPACE", "/dev/md2").Put("REFERENCE", "/volume1").Put("HA", "/dev/drbd0");
    set.Put("SNAPSHOT_ORG", "/dev/mapper/vol1-origin");
    SPACE_INFO space{};
    std::strcpy(space.szPath, "/dev/md2");
    char buf[128] = "";
    ASSERT_EQ(ZUVOVirtualSpaceFill("uuid-of-md2", set.p, &space, buf, sizeof buf), 0);
    EXPECT_EQ(LayerStatusFile(),
              "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n");
    EXPECT_STREQ(space.szTopDev, "/dev/mapper/vol1-origin");
    EXPECT_STREQ(space.szSnapshotOrgDev, "/dev/mapper/vol1-origin");
    EXPECT_STREQ(buf, "/dev/mapper/vol1-origin");

    EXPECT_EQ(ZUVOVirtualSpaceFill("uuid-of-md2", set.p, &space, buf, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    RemoveTree("/etc/space");  // the archive copy fails
    EXPECT_EQ(ZUVOVirtualSpaceFill("uuid-of-md2", set.p, &space, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SIGNAL_OR_TIMES);
}

TEST(VSpaceLock, OpenGivesUpAfter201TriesWhileAnotherProcessHoldsIt)
{
    zuvo::platform::SetSleepScale(20);  // 50 ms retries of 1 ms
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        FILE *held = nullptr;
        if (ZUVOVirtualSpaceLayerLock(2, &held) != 0) {
            _exit(1);
        }
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    WriteFile(kStatus, kLine);
    ClearSyslog();
    FILE *lock = nullptr;
    EXPECT_EQ(ZUVOVirtualSpaceLayerOpen(&lock, "r"), nullptr);
    EXPECT_EQ(lock, nullptr);
    int tries = 0;
    for (const std::string &t : SyslogTexts()) {
        tries += t.find("failed to lock /tmp/vspace_layer.lock") != std::string::npos;
    }
    EXPECT_EQ(tries, 201);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FILE *fp = ZUVOVirtualSpaceLayerOpen(&lock, "r");  // the holder's end releases it
    ASSERT_NE(fp, nullptr);
    ZUVOVirtualSpaceLayerClose(fp, &lock);
    zuvo::platform::SetSleepScale(-1);
}

// The status file names the devices that a deletion deletes, and it and its lock lie in world-writable /tmp:
// what another user leaves at either name, before the call or between root's look and its open, is neither
// read, nor rewritten, nor archived, and stays where it is.
constexpr char kLock[] = "/tmp/vspace_layer.lock";
constexpr char kArchive[] = "/etc/space/vspace_layer.conf";
constexpr char kMd2Line[] = "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,REFERENCE:/volume1\"\n";
constexpr char kRefused[] = "/tmp/vspace_layer.status is not a regular file of root's";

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
        Plant(kind, kStatus, kMd2Line);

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

        EXPECT_TRUE(StillPlanted(kind, kStatus, kMd2Line)) << ReadFile(kStatus);
        EXPECT_FALSE(Exists(kArchive)) << "nothing planted survives a restart";
        Unplant(kind, kStatus);
    }
}

TEST(VSpaceRootFile, APlantedLockFileIsNotTakenAndStays)
{
    WriteFile(kStatus, kMd2Line);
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
    EXPECT_EQ(LayerStatusFile(), kMd2Line);
    EXPECT_EQ(LayerArchiveFile(), kMd2Line);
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
            WriteFile(kStatus, kMd2Line);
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
        // Another root process deletes the whole set while a reader or a deleter of a line takes the lock,
        // and the free name is taken: what stands there once the lock is held is what counts.
        struct Row {
            const char *what;
            std::function<bool()> refused;
        } rows[] = {
            {"a look-up by UUID", [] { return ReadHA("uuid-md2", nullptr) == kNotFound; }},
            {"a look-up by space path", [] { return ReadHA(nullptr, "/dev/md2") == kNotFound; }},
            {"a line's deletion", [] { return ZUVOVirtualSpaceLayerDelete("uuid-md2", 1) == -1; }},
            {"the whole set's deletion", [] { return ZUVOVirtualSpaceLayerDelete(nullptr, 1) == -1; }},
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.what);
            WriteFile(kStatus, kMd2Line);
            RacePlant race(kind, kLock, kStatus, planted);
            EXPECT_TRUE(row.refused());
            EXPECT_TRUE(race.Done());
            EXPECT_TRUE(StillPlanted(kind, kStatus, planted));
            EXPECT_FALSE(Exists(kArchive));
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
