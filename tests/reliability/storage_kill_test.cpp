// A volume's deletion and a pool's expansion, each a process of its own killed at every call that starts a
// tool or renames a record into place, then run again: the second run finishes the change (or, for a
// deletion that cannot go on, leaves the spaces as they were), and the space map names exactly the arrays that
// run, each once (after an expansion, also those it recorded before, which it never drops), with the pool's
// volume group holding the pool's running arrays; a map rebuilt from the arrays' own
// records says the same; the pool's volumes are active and the devices carrying md superblocks are those of an
// uninterrupted run (or, for a second run that failed, those before it).
#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "tests/support/appliance4_fixture.h"
#include "tests/support/kill_sweep.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/md_tree.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_map_check.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/space.h"

using namespace zuvo::test;

namespace {

// The calls by which the storage library starts the RAID, LVM and partitioning tools and puts the map, the
// meta file and the layer set in place.
const std::vector<std::string> kCalls = {"clone", "clone3", "vfork", "rename", "renameat2"};

struct StorageCase {
    const char *name;
    std::vector<std::string> args;
    // How many invocations of each call `make test` kills (a call not named: none); the whole sweep kills
    // every one.
    std::map<std::string, int> sample;
    // New disks larger than the pool's (40, 40 and 32 GiB): the expansion makes two new layers; each point's
    // rerun is killed too, at another invocation of the same call, and a third run finishes. A rerun of any
    // expansion must finish it.
    bool twoNewLayers = false;
    friend void PrintTo(const StorageCase &c, std::ostream *os) { *os << c.name; }
};

// The data arrays that run (md0 and md1 are the system's), sorted.
std::vector<std::string> RunningArrays()
{
    std::vector<std::string> running;
    for (int num = 2; num < 16; ++num) {
        md::Array a;
        if (md::Read(num, a)) {
            running.push_back("/dev/md" + std::to_string(num));
        }
    }
    return running;
}

// The PVs of the pool's volume group, sorted.
std::vector<std::string> PoolPVs()
{
    std::vector<std::string> pvs;
    std::string out = LvmListing({"pvs", "--noheading", "-o", "pv_name,vg_name"});
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        size_t pv = line.find_first_not_of(' ');
        if (pv == std::string::npos) {
            continue;
        }
        size_t gap = line.find(' ', pv);
        if (gap != std::string::npos && line.find("vg1", gap) != std::string::npos) {
            pvs.push_back(line.substr(pv, gap - pv));
        }
    }
    std::sort(pvs.begin(), pvs.end());
    return pvs;
}

// The device nodes of the pool's active LVs, sorted: a change that takes the group offline must bring it back.
std::vector<std::string> ActiveVolumes()
{
    std::vector<std::string> active;
    if (Exists("/dev/mapper")) {
        for (const std::string &name : ListDir("/dev/mapper")) {
            if (name.rfind("vg1-", 0) == 0) {
                active.push_back(name);
            }
        }
    }
    return active;
}

// The devices that carry an md superblock, sorted.
std::vector<std::string> Superblocks()
{
    std::vector<std::string> carrying;
    if (Exists("/.sandbox/mdadm")) {
        for (const std::string &name : ListDir("/.sandbox/mdadm")) {
            md::Superblock sb;
            if (name[0] != '.' && md::ReadSuperblock(name, sb)) {
                carrying.push_back(name);
            }
        }
    }
    return carrying;
}

// Every array that runs is named by the map once (with recorded, also every array of it, running or not: an
// expansion never drops one), and the pool's group is made of the pool's arrays.
void ExpectRecordsNameWhatStands(const std::vector<std::string> &recorded = {})
{
    MapContent map = ReadSpaceMap();
    ASSERT_TRUE(map.readable);
    std::vector<std::string> mapped, pool;
    for (const MapSpace &s : map.spaces) {
        mapped.insert(mapped.end(), s.arrays.begin(), s.arrays.end());
        if (s.path == "/dev/vg1") {
            pool = s.arrays;
        }
    }
    std::sort(pool.begin(), pool.end());
    std::sort(mapped.begin(), mapped.end());
    std::vector<std::string> named = RunningArrays();
    named.insert(named.end(), recorded.begin(), recorded.end());
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    EXPECT_EQ(mapped, named);
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
    if (!pool.empty()) {
        std::vector<std::string> running = RunningArrays();
        std::vector<std::string> joined;
        std::set_intersection(pool.begin(), pool.end(), running.begin(), running.end(), std::back_inserter(joined));
        EXPECT_EQ(PoolPVs(), joined);
    }
}

class StorageKill : public testing::TestWithParam<StorageCase> {
protected:
    std::vector<std::string> Driver() const
    {
        std::vector<std::string> argv{BuiltProgram("tests/storage_driver")};
        argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
        return argv;
    }
    // A fresh appliance: what a run before made of the arrays, the PVs, the partitions and the records goes.
    void Lay() const
    {
        LayAppliance();
        if (GetParam().twoNewLayers) {
            AddDisk("sdfa", (40ULL << 21) * kSector);
            AddDisk("sdfb", (40ULL << 21) * kSector);
            AddDisk("sdfc", kDisk32G * kSector);
        }
    }
    static void LayAppliance()
    {
        for (const char *path :
             {"/sys/block", "/.sandbox/mdadm", "/.sandbox/mdadm-resync", "/.sandbox/sfdisk", "/.standin/lvm",
              "/.standin/md", "/tmp/space", "/dev/mapper", "/dev/vg1", "/etc/space", "/tmp/vspace_layer.status"}) {
            RemoveTree(path);
        }
        if (DIR *d = opendir("/dev")) {
            std::vector<std::string> nodes;
            while (dirent *e = readdir(d)) {
                std::string name = e->d_name;
                if (name.rfind("md", 0) == 0 || name.rfind("sd", 0) == 0) {
                    nodes.push_back("/dev/" + name);
                }
            }
            closedir(d);
            for (const std::string &node : nodes) {
                RemoveTree(node);
            }
        }
        BuildAppliance4();
        WriteFile("/.standin/sleep_ms_per_second", "0");
    }
};

TEST_P(StorageKill, TheNextRunFinishesAndTheRecordsNameWhatStands)
{
    Lay();
    SweepRun whole;
    std::map<std::string, int> counts = CountCalls(Driver(), kCalls, false, &whole);
    ASSERT_EQ(whole.exitCode, 0) << SweepErrors();
    const std::vector<std::string> done = RunningArrays();
    const std::vector<std::string> doneActive = ActiveVolumes();
    const std::vector<std::string> doneSuperblocks = Superblocks();
    ExpectRecordsNameWhatStands();
    int points = 0;
    for (const std::string &call : kCalls) {
        auto sampled = GetParam().sample.find(call);
        int sample = sampled != GetParam().sample.end() ? sampled->second : 0;
        for (int n : sample > 0 || WholeSweep() ? SweepPoints(counts[call], sample) : std::vector<int>{}) {
            if (!PointWanted(call, n)) {
                continue;
            }
            SCOPED_TRACE(call + " #" + std::to_string(n));
            Lay();
            const std::vector<std::string> before = RunningArrays();
            const std::vector<std::string> beforeActive = ActiveVolumes();
            const std::vector<std::string> beforeSuperblocks = Superblocks();
            std::vector<std::string> recorded;
            if (GetParam().args[0] == "expand") {
                for (const MapSpace &space : ReadSpaceMap().spaces) {
                    recorded.insert(recorded.end(), space.arrays.begin(), space.arrays.end());
                }
            }
            SweepRun killed = RunKilledAt(Driver(), call, n, false);
            ASSERT_FALSE(killed.timedOut);
            if (GetParam().twoNewLayers) {
                // The rerun is cut at another point than the first run: the first calls of the one are the
                // last of the other.
                int m = counts[call] + 1 - n;
                m = m != n ? m : n > 1 ? n - 1 : n + 1;
                SCOPED_TRACE("the rerun killed at " + call + " #" + std::to_string(m));
                SweepRun cutAgain = RunKilledAt(Driver(), call, m, false);
                ASSERT_FALSE(cutAgain.timedOut);
            }
            SweepRun again = RunToEnd(Driver());
            ASSERT_FALSE(again.timedOut);
            if (GetParam().args[0] == "expand") {
                EXPECT_EQ(again.exitCode, 0) << "the expansion cannot be run again: " << SweepErrors();
            }
            std::vector<std::string> now = RunningArrays();
            if (again.exitCode == 0) {
                EXPECT_EQ(now, done);
                EXPECT_EQ(ActiveVolumes(), doneActive);
                EXPECT_EQ(Superblocks(), doneSuperblocks);
            } else {
                EXPECT_EQ(now, before) << "a second run that failed changed the arrays: " << SweepErrors();
                EXPECT_EQ(ActiveVolumes(), beforeActive);
                EXPECT_EQ(Superblocks(), beforeSuperblocks);
            }
            ExpectRecordsNameWhatStands(recorded);
            // The arrays' own records say the same: a map rebuilt from them alone, as after a restart.
            RemoveTree("/tmp/space/space_mapping.xml");
            EXPECT_GE(ZUVOSpaceMapFileDump(), 0);
            SCOPED_TRACE("the map rebuilt without the current one");
            ExpectRecordsNameWhatStands();
            ++points;
        }
    }
    EXPECT_GT(counts["clone"] + counts["clone3"] + counts["vfork"], 0) << "the change started no tool";
    RecordProperty("points", points);
}

std::string CaseName(const testing::TestParamInfo<StorageCase> &i)
{
    return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StorageKill,
    testing::Values(StorageCase{"VolumeDeletion",
                                {"delete", "/dev/md4"},
                                {{"clone", 2}, {"clone3", 2}, {"vfork", 2}, {"rename", 2}, {"renameat2", 2}}},
                    // Each point of an expansion costs two runs of some hundred tool starts: `make test` kills
                    // only the first and the last rename: at both, the killed run has made the new layer's
                    // array and joined it to the group, and the next run must finish from there.
                    StorageCase{"PoolExpansion", {"expand", "/dev/vg1", "/dev/sdfa", "/dev/sdfb"}, {{"rename", 2}}},
                    // The sample kills at the first and the last rename, the rerun at the last and the first,
                    // before the third run finishes.
                    StorageCase{"PoolExpansionTwoNewLayers",
                                {"expand", "/dev/vg1", "/dev/sdfa", "/dev/sdfb", "/dev/sdfc"},
                                {{"rename", 2}},
                                true}),
    CaseName);

} // namespace
