// Whole update runs of the real program killed at a system call that changes state, in both boot-medium modes:
// after each kill the same update runs again, uninterrupted, and must succeed and leave the boot medium, the
// flash partitions and their directory, the staged files and the checksum list byte for byte as a run that
// was never interrupted leaves them, with no lock, mount or process of the killed run left behind.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/sem.h>
#include <vector>

#include "tests/support/boot_fixture.h"
#include "tests/support/e2e_fixture.h"
#include "tests/support/kill_sweep.h"
#include "updater/boot_lock.h"

using namespace zuvo::test;

namespace {

using Tree = std::map<std::string, std::string>;

// Where a run leaves its traces; the snapshot of the appliance before the first run holds them all.
const char *const kStateDirs[] = {"/volume1", "/tmpRoot", "/tmp", "/var", "/.standin", kBootDevice};
constexpr char kSnapshot[] = "/.sandbox/before-update";

struct SweepCase {
    const char *name;
    bool junior;
    bool children; // strace follows the updater's children and kills each at its own n-th call
    std::vector<std::string> sampled; // the calls that `make test` kills (at their middle invocation)
    friend void PrintTo(const SweepCase &c, std::ostream *os) { *os << c.name; }
};

// Every path under root with its content ("dir" for a folder, "-> target" for a link).
void Collect(const std::string &root, Tree &tree)
{
    if (!Exists(root)) {
        return;
    }
    RunResult r = RunProgram({"/usr/bin/find", root, "-printf", "%y %p\\0%l\\0"});
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\0', at);
        std::string entry = r.out.substr(at, end - at);
        size_t end2 = r.out.find('\0', end + 1);
        std::string target = r.out.substr(end + 1, end2 - end - 1);
        at = end2 + 1;
        std::string path = entry.substr(2);
        switch (entry[0]) {
        case 'd':
            tree[path] = "dir";
            break;
        case 'l':
            tree[path] = "-> " + target;
            break;
        case 'f':
            tree[path] = ReadFile(path);
            break;
        default:
            tree[path] = std::string("kind ") + entry[0];
        }
    }
}

class UpdateKill : public E2eTest, public testing::WithParamInterface<SweepCase> {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        InstallSystem();
        GetParam().junior ? MakeJuniorMedium() : MakeZuvobootMedium();
        WriteUpdate(SmallUpdate());
        MakeDirs(kBootDevice);
        Shell(std::string("mkdir -p ") + kSnapshot + "/dev && cp -a /dev/mtd* " + kSnapshot + "/dev/");
        for (const char *dir : kStateDirs) {
            Shell(std::string("mkdir -p ") + kSnapshot + dir + " && cp -a " + dir + "/. " + kSnapshot + dir + "/");
        }
    }

    // A few hundred KiB: images of some erase blocks and an archive that takes the decompression a while.
    static UpdateContent SmallUpdate()
    {
        UpdateContent c;
        c.kernel = PatternBytes(5 * kE2eErase + 100, 'k');
        c.ramdisk = PatternBytes(5 * kE2eErase + 300, 'r');
        c.archive = PatternBytes(300 << 10, 'a');
        return c;
    }

    static void Shell(const std::string &line)
    {
        RunResult r = RunProgram({"/bin/sh", "-c", line});
        ASSERT_EQ(r.exitCode, 0) << line << ": " << r.err;
    }

    // The appliance as it was before the first run: files, flash, the boot lock gone, nothing mounted.
    void Restore()
    {
        while (umount2(kBootMount, MNT_DETACH) == 0) {
        }
        int id = semget(ZUVO_BOOT_SEM_KEY, 1, 0);
        if (id >= 0) {
            semctl(id, 0, IPC_RMID);
        }
        for (const char *dir : kStateDirs) {
            Shell(std::string("find ") + dir + " -mindepth 1 -delete && cp -a " + kSnapshot + dir + "/. " + dir + "/");
        }
        Shell(std::string("cp -a ") + kSnapshot + "/dev/. /dev/");
    }

    // What the sweep compares: the boot medium, every flash partition and the stand-in's flash state, the
    // staged files and what else the run leaves on the volume. The saved copies of the images are left out:
    // a second run saves what the first one had already written.
    Tree Result()
    {
        Tree t;
        for (const std::string &d : {std::string(kBootDevice), std::string("/tmpRoot"), std::string("/.standin")}) {
            Collect(d, t);
        }
        Collect("/volume1", t);
        for (auto it = t.begin(); it != t.end();) {
            bool saved = it->first.rfind(kZuvobootBackup, 0) == 0 || it->first.rfind(Upd("b@ckup"), 0) == 0;
            it = saved ? t.erase(it) : std::next(it);
        }
        for (int i = 0; i < (GetParam().junior ? 6 : 1); ++i) {
            t[MtdDevice(i)] = ReadFile(MtdDevice(i));
        }
        return t;
    }

    std::vector<std::string> Updater() const { return {Upd("updater")}; }

    // What a run left that it should not have: a mount of the boot partition, the boot lock held, a process.
    static std::string Leftovers()
    {
        std::string left;
        if (ReadFile("/proc/self/mounts").find(std::string(" ") + kBootMount + " ") != std::string::npos) {
            left += " the boot partition is still mounted;";
        }
        int id = semget(ZUVO_BOOT_SEM_KEY, 1, 0);
        if (id >= 0 && semctl(id, 0, GETVAL) != 1) {
            left += " the boot lock is held;";
        }
        for (const std::string &p : StrayProcesses()) {
            left += " process " + p + " still runs;";
        }
        return left;
    }
};

// The calls that change state: file writes and renames, removals, requests to devices, mounts, and the
// setting of the boot lock.
const std::vector<std::string> kCalls = {"write",  "pwrite64", "rename", "renameat2", "unlink",
                                         "unlinkat", "ioctl",   "mount",  "umount2", "semctl"};

TEST_P(UpdateKill, ASecondRunMendsWhateverTheKilledRunLeft)
{
    const SweepCase &c = GetParam();
    SweepRun whole = RunToEnd(Updater());
    ASSERT_EQ(whole.exitCode, 0) << "the uninterrupted run fails: " << SweepErrors();
    const Tree want = Result();
    ASSERT_EQ(Leftovers(), "");

    Restore();
    SweepRun counted;
    std::map<std::string, int> counts = CountCalls(Updater(), kCalls, c.children, &counted);
    ASSERT_EQ(counted.exitCode, 0) << SweepErrors();
    ASSERT_TRUE(Result() == want) << "a traced run differs:\n" << TreeDifferences(want, Result());
    EXPECT_GT(counts["write"], 0);
    EXPECT_GT(counts["rename"] + counts["mount"] + counts["pwrite64"], 0);

    // Every point is tried; the failing ones are listed at the end, the first few with what went wrong.
    std::vector<std::string> failed;
    for (const std::string &call : kCalls) {
        std::printf("%s: %d calls\n", call.c_str(), counts[call]);
        // `make test` kills the sampled calls once, at their middle invocation; `make fuzz` every call at every
        // invocation.
        bool sampled = std::find(c.sampled.begin(), c.sampled.end(), call) != c.sampled.end();
        for (int n : sampled || WholeSweep() ? SweepPoints(counts[call], 1) : std::vector<int>{}) {
            std::string point = call + " #" + std::to_string(n) + " of " + std::to_string(counts[call]);
            Restore();
            std::string wrong;
            SweepRun killed = RunKilledAt(Updater(), call, n, c.children);
            SweepRun again = RunToEnd(Updater());
            Tree got = Result();
            if (killed.timedOut) {
                wrong += " the killed run hangs;";
            }
            if (again.timedOut) {
                wrong += " the second run hangs;";
            } else if (again.exitCode != 0) {
                wrong += " the second run exits " + std::to_string(again.exitCode) + ";";
            }
            if (got != want) {
                wrong += " the second run leaves another result:\n" + TreeDifferences(want, got);
            }
            std::string left = Leftovers();
            if (!left.empty()) {
                wrong += left;
            }
            if (!wrong.empty()) {
                if (failed.size() < 3) {
                    ADD_FAILURE() << point << ":" << wrong;
                }
                failed.push_back(point);
            }
        }
    }
    ExpectNoFailedPoints(failed);
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdateKill,
                         testing::Values(SweepCase{"ZuvobootUpdater", false, false, kCalls},
                                         SweepCase{"ZuvobootChildren", false, true, {"write", "renameat2"}},
                                         SweepCase{"JuniorUpdater", true, false, kCalls},
                                         SweepCase{"JuniorChildren", true, true, {"write", "unlinkat"}}),
                         [](const testing::TestParamInfo<SweepCase> &i) { return std::string(i.param.name); });

} // namespace
