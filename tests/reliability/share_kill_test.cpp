// Each road of a share change (a rename in place, a move within a volume and across volumes, an encryption, a
// decryption and a delete that removes the data), a process of its own killed at every call that changes a file,
// a folder or a mount or starts a tool, then the same change asked for again: afterwards the share's data stands
// whole in exactly one place, the one that the share cache and smb.conf both name; nothing of it is left twice (a
// staged copy, a backup, an emptied folder or a lower folder beside clear data); an encrypted share keeps its key
// file under its name; and a second run that reports success has made the change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/mount.h"
#include "tests/support/encryption_tools.h"
#include "tests/support/kill_sweep.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

using namespace zuvo::test;

namespace {

// The calls by which a share change writes its records and its journal and copies, renames, makes and removes
// folders and files, mounts and unmounts, and starts its tools (rm, the ACL tool, the encryption tools).
const std::vector<std::string> kCalls = {"write",  "rename",   "renameat", "renameat2", "mkdir",  "rmdir", "unlink",
                                         "unlinkat", "mount", "umount2",  "clone",     "clone3", "vfork"};

const char kKeyDir[] = "/usr/zuvo/etc/.encrypt";
const char kJournalDir[] = "/usr/zuvo/etc/.share_journal";
// The share's data: two files whose names occur nowhere else on the volumes.
const std::map<std::string, std::string> kData = {{"song", "la"}, {"sub/deep", "dd"}};

struct ShareRoad {
    const char *name;
    const char *share;
    const char *oldPath;
    const char *newName;
    const char *newPath;
    uint32_t newStatus;
    const char *dataAt; // where the share's data stands before the change
    bool purge = false; // the change is the share's delete with its data
    bool empty = false; // the share holds no file: its folder (a locked share's lower folder) is empty
    friend void PrintTo(const ShareRoad &r, std::ostream *os) { *os << r.name; }
};

void WriteData(const std::string &folder)
{
    for (const auto &[rel, content] : kData) {
        WriteFile(folder + "/" + rel, content);
    }
}

// Every mount below the volumes, the deepest first, so that the next layout starts from bare folders.
void UnmountVolumes()
{
    for (int round = 0; round < 8; ++round) {
        std::vector<std::string> points;
        std::ifstream in("/proc/self/mounts");
        for (std::string dev, point, rest; in >> dev >> point && std::getline(in, rest);) {
            if (point.rfind("/volume", 0) == 0) {
                points.push_back(point);
            }
        }
        if (points.empty()) {
            return;
        }
        std::sort(points.begin(), points.end(),
                  [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
        for (const std::string &p : points) {
            ::umount2(p.c_str(), MNT_DETACH);
        }
    }
}

// The share model on its volumes, before the change: "music" on /volume1 and "photo" on /volume2 are plain;
// "crypt" on /volume2 is mounted, its view over its lower folder; "safe" on /volume1 is locked. Each encrypted
// share has its key file and one backup of it. Only the share of road holds the data.
void Lay(const ShareRoad &road)
{
    UnmountVolumes();
    for (const char *path : {kKeyDir, kJournalDir, "/tmp/.db.zuvoshare.3827", "/usr/zuvo/etc/share_right.map"}) {
        RemoveTree(path);
    }
    LayOutEncryptedShareModel();
    WriteFile("/.standin/sleep_ms_per_second", "0");
    if (road.empty) {
        RemoveTree(road.dataAt);
        MakeDirs(road.dataAt);
    } else {
        WriteData(road.dataAt);
    }
    ::unlink(ZUVO_SHAREDB_PATH);
}

// The share as the cache holds it and as smb.conf holds it (read again with the cache dropped).
struct Record {
    bool found = false;
    std::string name, path;
    uint32_t flags = 0;
};
Record Cached(const std::string &name)
{
    Record r;
    ZUVOSHARE *p = nullptr;
    if (ZUVOShareGet(name.c_str(), &p) == 0) {
        r = {true, p->szName, p->szPath, p->flags};
    }
    ZUVOShareFree(p);
    return r;
}

std::string LowerOf(const std::string &path)
{
    const size_t slash = path.rfind('/') + 1;
    return path.substr(0, slash) + "@" + path.substr(slash) + "@";
}

// The data files below root (relative path: content), without the recycle bin a change makes.
void FilesInto(const std::string &root, const std::string &rel, std::map<std::string, std::string> &out)
{
    for (const std::string &n : ListDir(rel.empty() ? root : root + "/" + rel)) {
        const std::string path = rel.empty() ? n : rel + "/" + n;
        struct stat st {};
        if (::lstat((root + "/" + path).c_str(), &st) != 0 || n == "#recycle") {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            FilesInto(root, path, out);
        } else {
            out[path] = ReadFile(root + "/" + path);
        }
    }
}
std::map<std::string, std::string> Files(const std::string &root)
{
    std::map<std::string, std::string> out;
    FilesInto(root, "", out);
    return out;
}

// The data of road stands whole at place: its files, and for a share without files its empty folder.
bool DataWholeAt(const ShareRoad &road, const std::string &place)
{
    struct stat st {};
    return road.empty ? ::lstat(place.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && Files(place).empty()
                      : Files(place) == kData;
}

// Where a file of the data's names stands on the volumes, walking past mounted views (which show a lower folder
// that the walk reaches by itself).
void CopiesInto(const std::string &dir, std::vector<std::string> &out)
{
    for (const std::string &n : ListDir(dir)) {
        const std::string path = dir + "/" + n;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!zuvo::platform::IsMountPoint(path.c_str())) {
                CopiesInto(path, out);
            }
        } else if (n == "song" || n == "deep") {
            out.push_back(path);
        }
    }
}

std::vector<std::string> KeyFilesOf(const std::string &name)
{
    std::vector<std::string> found;
    for (const std::string &n : ListDir(kKeyDir)) {
        if (n == name || n.rfind(name + "@", 0) == 0) {
            found.push_back(n);
        }
    }
    return found;
}

// What is wrong with what stands after the last run of road, which exited rc; empty when all is sound. A change
// that failed (failedAt) may leave its share blocked, which a cache rebuilt from smb.conf does not show: smb.conf
// shuts everyone out of a blocked share in its lists.
bool JournalKept()
{
    return Exists(kJournalDir) && !ListDir(kJournalDir).empty();
}

// What is wrong after the last run of a delete with its data: the share is gone, from the cache and smb.conf,
// with its key files and every file of its data (but what the background removal of the parked folder did not
// reach yet in "@tmp"), or it stands whole as it was.
std::string JudgeDelete(const ShareRoad &road, bool failedAt)
{
    std::string wrong;
    Record cached = Cached(road.share);
    ::unlink(ZUVO_SHAREDB_PATH);
    const Record conf = Cached(road.share);
    // A failure that persists may keep smb.conf from following the cache: smb.conf, which outlives a restart,
    // is what must name the data then.
    if (failedAt) {
        cached = conf;
    } else if (cached.found != conf.found || cached.path != conf.path) {
        return " the cache and smb.conf disagree on the share;";
    }
    std::vector<std::string> copies;
    for (const char *volume : {"/volume1", "/volume2"}) {
        CopiesInto(volume, copies);
    }
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [](const std::string &c) { return c.find("/@tmp/") != std::string::npos; }),
                 copies.end());
    if (cached.found) {
        const uint32_t status = cached.flags & ZUVO_SHARE_ENC_MASK;
        const std::string place = status == 0 ? cached.path : LowerOf(cached.path);
        if (Files(place) != kData) {
            wrong += " the share stands, its data not whole at " + place + ";";
        }
        if (status != 0 && KeyFilesOf(road.share).empty()) {
            wrong += " the share stands without its key file;";
        }
    } else if (!failedAt || !JournalKept()) {
        // A delete that failed once the key files went leaves its entry, which names what is left of the data
        // for the next run to remove.
        for (const std::string &c : copies) {
            wrong += " " + c + " of the deleted share is left;";
        }
        if (!KeyFilesOf(road.share).empty()) {
            wrong += " the key file " + KeyFilesOf(road.share).front() + " of the deleted share is left;";
        }
    }
    if (!failedAt && JournalKept()) {
        wrong += " the journal keeps " + ListDir(kJournalDir).front() + ";";
    }
    return wrong;
}

std::string Judge(const ShareRoad &road, int rc, bool failedAt = false)
{
    if (road.purge) {
        return JudgeDelete(road, failedAt);
    }
    std::string wrong;
    Record oldRec = Cached(road.share);
    Record newRec = Cached(road.newName);
    const bool renamed = std::string(road.share) != road.newName;
    if (renamed && oldRec.found && newRec.found) {
        return " the cache holds the share under both names;";
    }
    const Record cached = oldRec.found ? oldRec : newRec;
    if (!cached.found) {
        return " the cache holds the share under neither name;";
    }
    ::unlink(ZUVO_SHAREDB_PATH);
    const Record conf = Cached(cached.name);
    const uint32_t kept = failedAt ? ~uint32_t{ZUVO_SHARE_BLOCKED} : ~uint32_t{0};
    if (!conf.found || conf.path != cached.path || (conf.flags & kept) != (cached.flags & kept)) {
        wrong += " smb.conf names " + (conf.found ? conf.path + " flags " + std::to_string(conf.flags) : "nothing") +
                 ", the cache " + cached.path + " flags " + std::to_string(cached.flags) + ";";
    }
    const uint32_t status = cached.flags & ZUVO_SHARE_ENC_MASK;
    if (rc == 0 && (cached.name != road.newName || cached.path != road.newPath || status != road.newStatus ||
                    (cached.flags & ZUVO_SHARE_BLOCKED) != 0)) {
        wrong += " the last run reports success with the record at " + cached.path + " status " +
                 std::to_string(status) + (cached.flags & ZUVO_SHARE_BLOCKED ? " blocked" : "") + ";";
    }
    const bool mounted = zuvo::platform::IsMountPoint(cached.path.c_str());
    if (status == ZUVO_SHARE_ENC_LOCKED && mounted) {
        wrong += " a view stands behind a locked record;";
    }
    if (status == ZUVO_SHARE_ENC_MOUNTED && !mounted) {
        wrong += " no view stands behind a mounted record;";
    }
    if (status == 0 && mounted) {
        wrong += " something is mounted at a plain share;";
    }
    const std::string place = status == 0 ? cached.path : LowerOf(cached.path);
    if (!DataWholeAt(road, place)) {
        wrong += " the data is not whole at " + place + ";";
    }
    std::vector<std::string> copies;
    for (const char *volume : {"/volume1", "/volume2"}) {
        CopiesInto(volume, copies);
    }
    if (copies.size() != (road.empty ? 0 : kData.size())) {
        wrong += " the data stands " + std::to_string(copies.size()) + " times:";
        for (const std::string &c : copies) {
            wrong += " " + c;
        }
        wrong += ";";
    }
    if (status == 0 && Exists(LowerOf(cached.path))) {
        wrong += " a lower folder is left beside the clear data;";
    }
    for (const std::string tmp : {"/volume1/@tmp", "/volume2/@tmp"}) {
        // A copy kept there by a failed change is the only clear one of a decryption that could not place it, and
        // the record names it.
        const bool keptCopy = failedAt && cached.path.rfind(tmp + "/", 0) == 0;
        if (Exists(tmp) && !ListDir(tmp).empty() && !keptCopy) {
            wrong += " " + tmp + " holds " + ListDir(tmp).front() + ";";
        }
    }
    for (const char *volume : {"/volume1", "/volume2"}) {
        for (const std::string &n : ListDir(volume)) {
            // A failed removal of the mount-point folder sets it aside under a name of its own, and tells the
            // administrators: left empty, it holds nothing of the data.
            const bool setAside =
                failedAt && n.find("_bkp") == std::string::npos && ListDir(std::string(volume) + "/" + n).empty();
            if (!setAside && (n.find("_bkp") != std::string::npos || n.rfind(std::string(road.share) + "_", 0) == 0)) {
                wrong += std::string(" ") + volume + "/" + n + " is left;";
            }
        }
    }
    // A move leaves no folder at the path that the record does not name.
    if (std::string(road.oldPath) != road.newPath) {
        const std::string unnamed = cached.path == road.newPath ? road.oldPath : road.newPath;
        if (Exists(unnamed)) {
            wrong += " the folder " + unnamed + " that the record does not name is left;";
        }
    }
    const std::vector<std::string> keys = KeyFilesOf(cached.name);
    if (status != 0 && std::find(keys.begin(), keys.end(), cached.name) == keys.end()) {
        wrong += " the key file of the encrypted share " + cached.name + " is gone;";
    }
    // A plain share keeps no key file: a later encryption of that name would take a backup left for its own.
    if (status == 0 && rc == 0 && !keys.empty()) {
        wrong += " the plain share " + cached.name + " keeps the key file " + keys.front() + ";";
    }
    // A change that reports success has ended: its journal entry is gone (a removal that failed leaves it for
    // the next run to find the change done).
    if (rc == 0 && !failedAt && JournalKept()) {
        wrong += " the journal keeps " + ListDir(kJournalDir).front() + " after a success;";
    }
    if (keys.size() > 2) {
        wrong += " " + std::to_string(keys.size()) + " key files of " + cached.name + ";";
    }
    // The backup of a renamed key file keeps the old name; the key file itself has only one.
    if (renamed && Exists(std::string(kKeyDir) + "/" + (cached.name == road.share ? road.newName : road.share))) {
        wrong += " a key file is left under the name the record does not have;";
    }
    return wrong;
}

// What is wrong right after a change that met a failure that persists: the data must stand whole where smb.conf
// names it, as a cache rebuilt from smb.conf after a restart shows it; whatever else the change left, its journal
// entry names for the next run.
std::string JudgeFromSmbConf(const ShareRoad &road)
{
    ::unlink(ZUVO_SHAREDB_PATH);
    Record conf = Cached(road.share);
    if (!conf.found) {
        conf = Cached(road.newName);
    }
    if (!conf.found) {
        return " smb.conf names the share under neither name;";
    }
    const uint32_t status = conf.flags & ZUVO_SHARE_ENC_MASK;
    const std::string place = status == 0 ? conf.path : LowerOf(conf.path);
    return !DataWholeAt(road, place) ? " the data is not whole at " + place + ", where smb.conf names it;" : "";
}

// The sandbox's fault plan that fails the first removal of a journal entry in a run.
const char kEntryRemovalFault[] = "/.standin/share_journal_fault/remove";

// What a restart takes away of a share change: the caches in /tmp (the share cache and the mark of a cache
// ahead of smb.conf).
void Restart()
{
    ::unlink(ZUVO_SHAREDB_PATH);
    ::unlink(ZUVO_SHAREDB_PATH ".undumped");
}

class ShareKill : public testing::TestWithParam<ShareRoad> {
protected:
    std::vector<std::string> Driver() const
    {
        const ShareRoad &r = GetParam();
        if (r.purge) {
            return {BuiltProgram("tests/share_driver"), "purge", r.share};
        }
        return {BuiltProgram("tests/share_driver"), "change", r.share, r.newName, r.newPath,
                std::to_string(r.newStatus)};
    }

    // Judges what the last run of a point left (hung: a run of it hangs), and lists the point in failed when
    // anything is wrong, the first three with their logs.
    void JudgePoint(const std::string &point, SweepRun last, bool hung, bool failedAt, std::vector<std::string> &failed)
    {
        const ShareRoad &road = GetParam();
        std::string wrong;
        if (hung || last.timedOut) {
            wrong += " a run hangs;";
        } else if (last.exitCode >= 0) {
            wrong += Judge(road, last.exitCode, failedAt);
            // A change that failed, or could not remove its entry after its last step, leaves the entry
            // for the next run, which ends it.
            if (failedAt && wrong.empty() && JournalKept()) {
                last = RunToEnd(Driver());
                wrong += Judge(road, last.exitCode, last.exitCode != 0);
            }
        } else {
            wrong += " " + SweepErrors();
        }
        for (const std::string &p : StrayProcesses()) {
            wrong += " process " + p + " still runs;";
        }
        if (!wrong.empty()) {
            if (failed.size() < 3) {
                std::string logs;
                for (const std::string &line : SyslogTexts()) {
                    logs += line + "\n";
                }
                if (std::getenv("ZUVO_SWEEP_LOGS") != nullptr) {
                    std::printf("%s\n", logs.c_str());
                }
                ADD_FAILURE() << point << " (the last run exits " << last.exitCode << ": "
                              << ReadFile("/.sandbox/sweep.out") << "):" << wrong;
            }
            failed.push_back(point);
        }
    }

    // The calls of an uninterrupted run of the road's change, counted on a fresh layout.
    std::map<std::string, int> CountWhole()
    {
        Lay(GetParam());
        SweepRun whole;
        std::map<std::string, int> counts = CountCalls(Driver(), kCalls, false, &whole);
        EXPECT_EQ(whole.exitCode, 0) << SweepErrors() << ReadFile("/.sandbox/sweep.out");
        EXPECT_EQ(Judge(GetParam(), 0), "");
        return counts;
    }

    // Sweeps the calls of the road's change: at each point the layout is laid again and run(call, n) runs the
    // change with that call upset, giving how its last run ended; the state it leaves is then judged (failedAt:
    // the last run is the one whose call failed).
    void Sweep(bool failedAt, const std::function<SweepRun(const std::string &call, int n, bool *pHung)> &run,
               int sampleOfEach = 0)
    {
        const ShareRoad &road = GetParam();
        std::map<std::string, int> counts = CountWhole();
        if (HasFailure()) {
            return;
        }
        std::vector<std::string> failed;
        int points = 0;
        for (const std::string &call : kCalls) {
            std::printf("%s: %d calls\n", call.c_str(), counts[call]);
            // `make test` upsets a few evenly spread points of the calls that most steps go through.
            const int sample = sampleOfEach > 0 ? sampleOfEach : call == "write" || call == "rename" ? 2 : 1;
            for (int n : SweepPoints(counts[call], sample)) {
                if (!PointWanted(call, n)) {
                    continue;
                }
                ++points;
                const std::string point = call + " #" + std::to_string(n) + " of " + std::to_string(counts[call]);
                Lay(road);
                ClearSyslog();
                bool hung = false;
                SweepRun last = run(call, n, &hung);
                JudgePoint(point, last, hung, failedAt, failed);
            }
        }
        std::printf("%d points\n", points);
        ExpectNoFailedPoints(failed);
        UnmountVolumes();
    }
};

TEST_P(ShareKill, TheNextRunLeavesTheDataWholeWhereTheRecordNamesIt)
{
    Sweep(false, [this](const std::string &call, int n, bool *pHung) {
        *pHung = RunKilledAt(Driver(), call, n, false).timedOut;
        return RunToEnd(Driver());
    });
}

// A step that fails, as on a full or failing disk, leaves the data whole in the one place that the record names,
// and a change that reports success has been made.
TEST_P(ShareKill, AFailedStepLeavesTheDataWholeWhereTheRecordNamesIt)
{
    Sweep(true, [this](const std::string &call, int n, bool *) {
        const bool fork = call == "clone" || call == "clone3" || call == "vfork";
        return RunFailedAt(Driver(), call, n, call == "write" ? "ENOSPC" : fork ? "EAGAIN" : "EIO", false);
    });
}

// A run killed while it takes up the change that an earlier kill cut short, killed at the same point of its
// own calls, then a third run: it ends as one uninterrupted change does.
TEST_P(ShareKill, ARunKilledWhileItTakesTheChangeUpIsTakenUpByTheNext)
{
    Sweep(false,
          [this](const std::string &call, int n, bool *pHung) {
              *pHung = RunKilledAt(Driver(), call, n, false).timedOut;
              *pHung = RunKilledAt(Driver(), call, n, false).timedOut || *pHung;
              return RunToEnd(Driver());
          },
          1);
}

// Every call of one kind failing from some point of the change on, in its tools too (a volume that turns
// read-only, a full disk): the change fails with the data whole where smb.conf names it, and the run after
// the fault is gone ends as one uninterrupted change does.
TEST_P(ShareKill, AFailureThatPersistsLeavesTheDataWholeWhereSmbConfNamesIt)
{
    Sweep(true,
          [this](const std::string &call, int n, bool *pHung) {
              const bool fork = call == "clone" || call == "clone3" || call == "vfork";
              const SweepRun failed =
                  RunFailedFrom(Driver(), {call}, n, call == "write" ? "ENOSPC" : fork ? "EAGAIN" : "EIO", true);
              *pHung = failed.timedOut;
              const std::string wrong =
                  GetParam().purge ? JudgeDelete(GetParam(), true) : JudgeFromSmbConf(GetParam());
              if (!wrong.empty()) {
                  ADD_FAILURE() << call << " #" << n << " failing for good (the run exits " << failed.exitCode
                                << ": " << ReadFile("/.sandbox/sweep.out") << "):" << wrong;
              }
              return RunToEnd(Driver());
          },
          1);
}

// Two failures in a row: a run killed, then the run that takes its change up failing to remove an entry once, then
// a restart (the caches in /tmp gone) and the change asked for again. A run that reports success has made the
// change; the last one ends as one uninterrupted change does.
TEST_P(ShareKill, AKillThenAnEntryThatCannotBeRemovedThenARestartEndWhole)
{
    Sweep(
        false,
        [this](const std::string &call, int n, bool *pHung) {
            *pHung = RunKilledAt(Driver(), call, n, false).timedOut;
            WriteFile(kEntryRemovalFault, "1\n");
            const SweepRun second = RunToEnd(Driver());
            ::unlink(kEntryRemovalFault);
            // The driver of a delete exits 0 whatever the delete gave: it prints the call's result first.
            const bool bSucceeded =
                GetParam().purge ? ReadFile("/.sandbox/sweep.out").rfind("0 ", 0) == 0 : second.exitCode == 0;
            if (bSucceeded) {
                const std::string wrong = Judge(GetParam(), 0);
                if (!wrong.empty()) {
                    ADD_FAILURE() << call << " #" << n << ": the run whose entry removal failed exits 0 ("
                                  << ReadFile("/.sandbox/sweep.out") << "):" << wrong;
                }
            }
            Restart();
            return RunToEnd(Driver());
        },
        1);
}

// A run killed, then the run that takes its change up killed at each of its first calls of every kind, where the
// take-up is, then a third run: it ends as one uninterrupted change does. `make test` takes the middle write and
// the middle renameat2 of the first run, and the first call of each kind of the second; the whole sweep three
// points of each kind of the first run and the first three calls of each kind of the second.
TEST_P(ShareKill, ARunKilledAtEachOfItsFirstCallsWhileItTakesTheChangeUpIsTakenUpByTheNext)
{
    const std::map<std::string, int> counts = CountWhole();
    if (HasFailure()) {
        return;
    }
    const int firstCalls = WholeSweep() ? 3 : 1;
    std::vector<std::string> failed;
    int points = 0;
    for (const std::string &call : kCalls) {
        const int count = counts.count(call) != 0 ? counts.at(call) : 0;
        std::vector<int> outer;
        if (WholeSweep()) {
            for (int i = 0; i < 3 && count > 0; ++i) {
                outer.push_back(1 + i * (count - 1) / 2);
            }
            outer.erase(std::unique(outer.begin(), outer.end()), outer.end());
        } else if ((call == "write" || call == "renameat2") && count > 0) {
            outer.push_back((count + 1) / 2);
        }
        for (int n : outer) {
            for (const std::string &inner : kCalls) {
                for (int m = 1; m <= firstCalls; ++m) {
                    if (!PointWanted(call, n)) {
                        continue;
                    }
                    ++points;
                    const std::string point = call + " #" + std::to_string(n) + ", then " + inner + " #" +
                                              std::to_string(m) + " of the take-up";
                    Lay(GetParam());
                    ClearSyslog();
                    bool hung = RunKilledAt(Driver(), call, n, false).timedOut;
                    hung = RunKilledAt(Driver(), inner, m, false).timedOut || hung;
                    JudgePoint(point, RunToEnd(Driver()), hung, false, failed);
                }
            }
        }
    }
    std::printf("%d points\n", points);
    ExpectNoFailedPoints(failed);
    UnmountVolumes();
}

std::string RoadName(const testing::TestParamInfo<ShareRoad> &i)
{
    return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ShareKill,
    testing::Values(
        ShareRoad{"RenameInPlace", "safe", "/volume1/safe", "vault2", "/volume1/safe", ZUVO_SHARE_ENC_LOCKED,
                  "/volume1/@safe@"},
        ShareRoad{"MoveWithinVolume", "music", "/volume1/music", "music", "/volume1/tunes", 0, "/volume1/music"},
        ShareRoad{"MoveAcrossVolumes", "music", "/volume1/music", "music", "/volume2/music", 0, "/volume1/music"},
        ShareRoad{"Encrypt", "photo", "/volume2/photo", "photo", "/volume2/photo", ZUVO_SHARE_ENC_MOUNTED,
                  "/volume2/photo"},
        ShareRoad{"Decrypt", "crypt", "/volume2/crypt", "crypt", "/volume2/crypt", 0, "/volume2/@crypt@"},
        ShareRoad{"LockedMoveAcrossVolumes", "safe", "/volume1/safe", "safe", "/volume2/safe", ZUVO_SHARE_ENC_LOCKED,
                  "/volume1/@safe@"},
        ShareRoad{"LockedMoveWithRename", "safe", "/volume1/safe", "vault2", "/volume1/vault2", ZUVO_SHARE_ENC_LOCKED,
                  "/volume1/@safe@"},
        ShareRoad{"MoveWithRename", "music", "/volume1/music", "tunes", "/volume2/tunes", 0, "/volume1/music"},
        ShareRoad{"DecryptToAnotherPath", "crypt", "/volume2/crypt", "crypt", "/volume1/crypt", 0, "/volume2/@crypt@"},
        ShareRoad{"DeleteWithData", "music", "/volume1/music", "music", "/volume1/music", 0, "/volume1/music", true},
        ShareRoad{"DeleteEncryptedWithData", "crypt", "/volume2/crypt", "crypt", "/volume2/crypt", 0,
                  "/volume2/@crypt@", true},
        ShareRoad{"EmptyMoveAcrossVolumes", "music", "/volume1/music", "music", "/volume2/music", 0, "/volume1/music",
                  false, true},
        ShareRoad{"EmptyLockedMoveAcrossVolumes", "safe", "/volume1/safe", "safe", "/volume2/safe",
                  ZUVO_SHARE_ENC_LOCKED, "/volume1/@safe@", false, true}),
    RoadName);

} // namespace
