// What a share change has on disk before it relies on it: the copy of a move across volumes, an encryption or
// a decryption is written back to its volume before anything of the old data goes, and a change's journal entry
// goes only once the share cache's file holds what smb.conf says.
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/mount.h"
#include "platform/platform.h"
#include "platform/sync.h"
#include "shares/set/share_journal.h"
#include "tests/support/encryption_tools.h"
#include "tests/support/kill_sweep.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"
#include "zuvoshares/sharedb.h"

using namespace zuvo::test;
namespace journal = zuvo::shares::journal;

namespace {

const char kKeyDir[] = "/usr/zuvo/etc/.encrypt";

// True when every file of data stands below root with its content.
bool Holds(const std::string &root, const std::map<std::string, std::string> &data)
{
    for (const auto &[rel, content] : data) {
        if (!Exists(root + "/" + rel) || ReadFile(root + "/" + rel) != content) {
            return false;
        }
    }
    return true;
}

// One road whose copy must be on disk before its first step that cannot be undone.
struct Road {
    const char *what;
    const char *share;
    const char *newPath;
    uint32_t status; // the status asked for
    const char *dataAt;
    std::map<std::string, std::string> data;
    const char *copyAt;    // the copy written back: a path, or the prefix of its private name
    const char *oldAt;     // what the first irreversible step takes away, or the prefix of its name
    const char *smbConfAt; // where smb.conf names the share after a failed change
};

const Road kRoads[] = {
    {"a move across volumes",
     "music",
     "/volume2/music",
     0,
     "/volume1/music",
     {{"song", "la"}, {"sub/deep", "dd"}},
     "/volume2/@tmp/music.move.",
     "/volume1/music",
     "/volume1/music"},
    {"a locked share's move across volumes",
     "safe",
     "/volume2/safe",
     ZUVO_SHARE_ENC_LOCKED,
     "/volume1/@safe@",
     {{"encrypted", "x"}},
     "/volume2/@tmp/@safe@.move.",
     "/volume1/@safe@",
     "/volume1/safe"},
    {"an encryption",
     "photo",
     "/volume2/photo",
     ZUVO_SHARE_ENC_MOUNTED,
     "/volume2/photo",
     {{"pic", "px"}},
     "/volume2/@photo@",
     "/volume2/photo_bkp",
     "/volume2/photo"},
    {"a decryption",
     "crypt",
     "/volume2/crypt",
     0,
     "/volume2/@crypt@",
     {{"doc", "secret"}},
     "/volume2/@tmp/crypt.decrypt.",
     "/usr/zuvo/etc/.encrypt/crypt",
     "/volume2/crypt"},
};

// The model with its encrypted shares, and the road's data where it stands.
void Lay(const Road &road)
{
    ::umount2("/volume2/crypt", MNT_DETACH);
    ::umount2("/volume2/photo", MNT_DETACH);
    RemoveTree(kKeyDir);
    RemoveTree(journal::kJournalDir);
    LayOutEncryptedShareModel();
    for (const auto &[rel, content] : road.data) {
        WriteFile(std::string(road.dataAt) + "/" + rel, content);
    }
    ::unlink(ZUVO_SHAREDB_PATH);
}

// The share asked for at newPath with the status, its other fields as stored.
int Change(const char *szName, const char *szNewPath, uint32_t status)
{
    ZUVOSHARE *p = nullptr;
    if (ZUVOShareGet(szName, &p) != 0) {
        return -2;
    }
    std::string path = szNewPath;
    ZUVOSHARE rec = *p;
    rec.szPath = path.data();
    rec.flags &= ~uint32_t{ZUVO_SHARE_ENC_MASK | ZUVO_SHARE_AUTODECRYPT};
    if (status != 0) {
        rec.flags |= status;
        rec.lenEncKey = 32;
    }
    const int rc = ZUVOShareSet(szName, &rec, nullptr);
    ZUVOShareFree(p);
    return rc;
}

bool Begins(const std::string &s, const std::string &prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// True while what the road's first irreversible step takes away stands.
bool OldStands(const Road &road)
{
    const std::string old = road.oldAt;
    const std::string dir = old.substr(0, old.rfind('/'));
    for (const std::string &n : ListDir(dir)) {
        if (Begins(dir + "/" + n, old)) {
            return true;
        }
    }
    return false;
}

// What stood at each write back of a volume.
struct Seen {
    std::string path;
    bool copyWhole = false;
    bool oldStands = false;
    bool copiedMarked = false;
};
const Road *gRoad = nullptr;
std::vector<Seen> gSeen;
int gSyncs = 0; // of the process, as its fault plan counts them

void LookAtSync(const char *call, const char *path)
{
    if (std::strcmp(call, "syncfs") != 0) {
        return;
    }
    ++gSyncs;
    if (gRoad == nullptr) {
        return;
    }
    Seen s{path, Holds(path, gRoad->data), OldStands(*gRoad), false};
    std::vector<journal::Entry> entries;
    journal::ReadAll(&entries);
    for (const journal::Entry &e : entries) {
        s.copiedMarked = s.copiedMarked || e.Passed("copied");
    }
    gSeen.push_back(s);
}

// The calls of the road's change that write a volume back, what stood at each, and how the change ended.
std::vector<Seen> Watched(const Road &road, int *pRc)
{
    gRoad = &road;
    gSeen.clear();
    *pRc = Change(road.share, road.newPath, road.status);
    gRoad = nullptr;
    return gSeen;
}

} // namespace

// Each road writes the whole copy back to the volume it lies on before the entry marks it copied and before
// the old data goes (the old folder, the clear backup, the key file), and only then takes the old data away.
TEST(ShareOnDisk, EachRoadWritesItsCopyBackBeforeItsFirstIrreversibleStep)
{
    zuvo::platform::SyncHookSet(LookAtSync);
    for (const Road &road : kRoads) {
        SCOPED_TRACE(road.what);
        Lay(road);
        int rc = -1;
        const std::vector<Seen> seen = Watched(road, &rc);
        ASSERT_EQ(rc, 0) << std::hex << ZUVLCErrGet();
        bool found = false;
        std::string calls;
        for (const Seen &s : seen) {
            calls += " " + s.path;
            found = found || (Begins(s.path, road.copyAt) && s.copyWhole && s.oldStands && !s.copiedMarked);
        }
        EXPECT_TRUE(found) << "written back:" << calls;
        EXPECT_FALSE(OldStands(road));
        ::umount2("/volume2/photo", MNT_DETACH);
    }
}

// A write back that fails fails the change. Before the old data went, the old data stands whole where it was (a
// clear backup put back), an encrypted share keeps its key file, smb.conf names the share there, and nothing of
// the change is left. After it went (the renames written back before the entry goes), the data stands whole where
// smb.conf names it, the entry stays, and the next change takes it up and finishes it.
TEST(ShareOnDisk, AFailedWriteBackFailsTheChangeWithTheOldDataKept)
{
    zuvo::platform::SyncHookSet(LookAtSync);
    for (const Road &road : kRoads) {
        Lay(road);
        int rc = -1;
        const std::vector<Seen> seen = Watched(road, &rc);
        const size_t calls = seen.size();
        ASSERT_EQ(rc, 0) << road.what;
        ASSERT_GT(calls, 0u) << road.what;
        ::umount2("/volume2/photo", MNT_DETACH);
        for (size_t n = 1; n <= calls; ++n) {
            SCOPED_TRACE(std::string(road.what) + ", write back #" + std::to_string(n));
            Lay(road);
            WriteFile("/.standin/sync_fault/syncfs", std::to_string(gSyncs + static_cast<int>(n)) + "\n");
            EXPECT_EQ(Change(road.share, road.newPath, road.status), -1);
            RemoveTree("/.standin/sync_fault");
            if (!seen[n - 1].oldStands) {
                const std::string at = seen[n - 1].path;
                EXPECT_TRUE(Holds(at, road.data)) << at;
                EXPECT_EQ(SharePathInSmbConf(road.share), road.newPath);
                EXPECT_FALSE(ListDir(journal::kJournalDir).empty());
                EXPECT_EQ(Change(road.share, road.newPath, road.status), 0) << std::hex << ZUVLCErrGet();
                EXPECT_TRUE(Holds(at, road.data)) << at;
                EXPECT_EQ(SharePathInSmbConf(road.share), road.newPath);
                EXPECT_TRUE(ListDir(journal::kJournalDir).empty());
                continue;
            }
            EXPECT_TRUE(Holds(road.dataAt, road.data));
            EXPECT_EQ(Exists(std::string(kKeyDir) + "/" + road.share), std::string(road.share) != "music")
                << "an encrypted share keeps its key file";
            EXPECT_EQ(SharePathInSmbConf(road.share), road.smbConfAt);
            EXPECT_TRUE(ListDir(journal::kJournalDir).empty());
            EXPECT_TRUE(!Exists("/volume2/@tmp") || ListDir("/volume2/@tmp").empty());
            ::umount2("/volume2/photo", MNT_DETACH);
        }
    }
}

namespace {

// What stood at each write back while a road renamed the data into its place.
struct AtSync {
    std::string path;
    bool renamed = false; // the data whole at its place, the name it came from gone
    bool entryStands = false;
};
struct Renaming {
    const Road *road;
    const char *placedAt; // where the data stands once renamed
    const char *cameFrom; // the name it was renamed from, or the prefix of that name
};
const Renaming *gRenaming = nullptr;
std::vector<AtSync> gAtSync;

bool StandsWithPrefix(const std::string &prefix)
{
    const std::string dir = prefix.substr(0, prefix.rfind('/'));
    for (const std::string &n : ListDir(dir)) {
        if (Begins(dir + "/" + n, prefix)) {
            return true;
        }
    }
    return false;
}

void LookAtRenameSync(const char *call, const char *path)
{
    if (std::strcmp(call, "syncfs") != 0 || gRenaming == nullptr) {
        return;
    }
    const bool renamed = Holds(gRenaming->placedAt, gRenaming->road->data) && !StandsWithPrefix(gRenaming->cameFrom);
    gAtSync.push_back({path, renamed, !ListDir(journal::kJournalDir).empty()});
}

const Road kWithinVolume{"a move within a volume",
                         "music",
                         "/volume1/tunes",
                         0,
                         "/volume1/music",
                         {{"song", "la"}, {"sub/deep", "dd"}},
                         "",
                         "/volume1/music",
                         "/volume1/music"};

} // namespace

// A road that renames the data into its place writes that volume back after the last rename and before its entry
// goes: smb.conf names the new place by then, and a volume that lost the rename in a power cut would leave the data
// at a name that nothing names, with no entry left to take it up.
TEST(ShareOnDisk, TheRenamesAreOnTheVolumeBeforeTheEntryGoes)
{
    const Renaming kRenamings[] = {
        {&kWithinVolume, "/volume1/tunes", "/volume1/music"},
        {&kRoads[0], "/volume2/music", "/volume2/@tmp/music.move."},
        {&kRoads[1], "/volume2/@safe@", "/volume2/@tmp/@safe@.move."},
        {&kRoads[3], "/volume2/crypt", "/volume2/@tmp/crypt.decrypt."},
    };
    zuvo::platform::SyncHookSet(LookAtRenameSync);
    for (const Renaming &r : kRenamings) {
        SCOPED_TRACE(r.road->what);
        Lay(*r.road);
        gAtSync.clear();
        gRenaming = &r;
        const int rc = Change(r.road->share, r.road->newPath, r.road->status);
        gRenaming = nullptr;
        ASSERT_EQ(rc, 0) << std::hex << ZUVLCErrGet();
        EXPECT_TRUE(ListDir(journal::kJournalDir).empty());
        const std::string volume = std::string(r.placedAt).substr(0, std::string(r.placedAt).find('/', 1) + 1);
        const AtSync *last = nullptr;
        for (const AtSync &s : gAtSync) {
            last = Begins(s.path, volume) ? &s : last;
        }
        if (last == nullptr) {
            ADD_FAILURE() << "no write back of " << volume;
            continue;
        }
        EXPECT_TRUE(last->renamed) << last->path;
        EXPECT_TRUE(last->entryStands) << last->path;
    }
    zuvo::platform::SyncHookSet(nullptr);
}

// A move within a volume killed right after its entry went, and at every other write it syncs: once no entry
// is left, the share cache's file (as a reader opens it, whatever the time stamps say) names what smb.conf names.
TEST(ShareOnDisk, NoEntryGoesBeforeTheShareCacheFileHoldsWhatSmbConfSays)
{
    const std::vector<std::string> argv = {
        BuiltProgram("tests/share_driver"), "change", "music", "music", "/volume1/tunes", "0"};
    const Road road{
        "a move within a volume", "music", "/volume1/tunes", 0, "/volume1/music", {{"song", "la"}}, "", "", ""};
    Lay(road);
    SweepRun whole;
    const int count = CountCalls(argv, {"fsync"}, false, &whole)["fsync"];
    ASSERT_EQ(whole.exitCode, 0) << SweepErrors();
    ASSERT_GT(count, 0);
    int judged = 0;
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE("killed at fsync #" + std::to_string(n));
        Lay(road);
        RunKilledAt(argv, "fsync", n, false);
        if (Exists(journal::kJournalDir) && !ListDir(journal::kJournalDir).empty()) {
            continue;
        }
        ++judged;
        ZUVOSHAREDB *pDb = nullptr;
        ASSERT_GE(ZUVOShareDBOpen(&pDb, ZUVO_SHAREDB_PATH), 0);
        ZUVOSHARE *p = nullptr;
        const std::string cached = ZUVOShareDBGet(pDb, "music", &p) == 0 ? p->szPath : "";
        ZUVOShareFree(p);
        ZUVOShareDBClose(pDb);
        const std::string named = SharePathInSmbConf("music");
        EXPECT_EQ(cached, named);
        EXPECT_TRUE(Holds(named, road.data)) << named;
    }
    EXPECT_GT(judged, 0);
}

// A move across volumes whose file services cannot be made to reread smb.conf once it names the new place: the
// move is not undone, for smb.conf names the copy already; it ends with the data at the new path.
TEST(ShareOnDisk, AMoveAcrossVolumesGoesOnWhenTheFileServicesDoNotRereadSmbConfNamingTheCopy)
{
    static LockHolder *held = nullptr;
    zuvo::platform::SleepHookSet([](unsigned long long ms) {
        // The wait before the reload, once smb.conf names the new path: the service manager is held elsewhere.
        if (ms == 1000 && held == nullptr &&
            ReadFile(ZUVO_SMB_CONF_PATH).find("path=/volume2/music\n") != std::string::npos) {
            held = new LockHolder("lock_srvmgr", LOCK_EX);
        }
    });
    const Road &road = kRoads[0];
    Lay(road);
    ClearSyslog();
    const int rc = Change("music", "/volume2/music", 0);
    zuvo::platform::SleepHookSet(nullptr);
    const bool reloadRefused = held != nullptr;
    delete held;
    held = nullptr;
    ASSERT_TRUE(reloadRefused);
    EXPECT_EQ(rc, 0) << std::hex << ZUVLCErrGet();
    EXPECT_TRUE(SyslogContains("The file services did not reread smb.conf: share music moves on to /volume2/music"));
    EXPECT_TRUE(Holds("/volume2/music", road.data));
    EXPECT_FALSE(Exists("/volume1/music"));
    EXPECT_EQ(SharePathInSmbConf("music"), "/volume2/music");
    EXPECT_TRUE(ListDir(journal::kJournalDir).empty());
}
