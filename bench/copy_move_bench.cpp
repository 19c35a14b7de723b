// The folder copy and the two-step move to another volume of a tree of 10,000 small files and four large ones,
// beside their floor: the host's cp -a of the same tree (and for the move, cp -a and then rm -rf of the
// source, the least a move across file systems must do). Both volumes are tmpfs mounts, so the ratio shows
// what the copy adds per entry (metadata, owner, times, the staging and its checks), not disk speed. It needs
// the sandbox appliance's volumes, so tools/bench.sh starts it there; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <chrono>
#include <ftw.h>
#include <string>

#include "bench/floor_ratio.h"
#include "tests/support/sandbox.h"
#include "zuvoshares/copy.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kLargeFiles = 4;

void MakeTree(const std::string &top)
{
    using zuvo::test::WriteFile;
    const std::string small(512, 's');
    for (int d = 0; d < kFolders; ++d) {
        for (int f = 0; f < kFilesPerFolder; ++f) {
            WriteFile(top + "/d" + std::to_string(d) + "/f" + std::to_string(f), small);
        }
    }
    const std::string large(4 << 20, 'L');
    for (int i = 0; i < kLargeFiles; ++i) {
        WriteFile(top + "/large" + std::to_string(i), large);
    }
}

int g_files = 0;
int CountFile(const char *, const struct stat *, int type, struct FTW *)
{
    g_files += type == FTW_F ? 1 : 0;
    return 0;
}
int Files(const std::string &top)
{
    g_files = 0;
    return nftw(top.c_str(), CountFile, 16, FTW_PHYS) == 0 ? g_files : -1;
}

int Sh(const std::string &line)
{
    return zuvo::test::RunProgram({"/bin/sh", "-c", line}).exitCode;
}

void LayOut()
{
    static bool done = false;
    if (!done) {
        zuvo::test::MountTmpfs("/volume1", 1ull << 30);
        zuvo::test::MountTmpfs("/volume2", 1ull << 30);
        MakeTree("/volume1/s/tree");
        done = true;
    }
}

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One timed run of ours and one of the floor per iteration; what each leaves is checked and cleared untimed.
template <typename Ours, typename Floor, typename Reset>
void Run(benchmark::State &state, Ours &&ours, Floor &&floor, Reset &&reset, const char *oursDst,
         const char *floorDst)
{
    double oursSeconds = 0;
    double floorSeconds = 0;
    const int expected = kFolders * kFilesPerFolder + kLargeFiles;
    for (auto _ : state) {
        reset();
        auto t0 = Clock::now();
        bool ok = ours();
        double o = Seconds(t0);
        t0 = Clock::now();
        ok = floor() && ok;
        double f = Seconds(t0);
        if (!ok || Files(oursDst) != expected || Files(floorDst) != expected) {
            state.SkipWithError("a copy is not whole");
            return;
        }
        oursSeconds += o;
        floorSeconds += f;
        state.SetIterationTime(o);
    }
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? oursSeconds / floorSeconds : 0;
}

// The volumes and the tree, once; false when the benchmark must not run here.
bool Ready(benchmark::State &state, ZUVO_COPY_OPT &opt)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return false;
    }
    LayOut();
    opt = {};
    opt.keepOwner = 1;
    return true;
}

void BM_CopyTree(benchmark::State &state)
{
    ZUVO_COPY_OPT opt;
    if (!Ready(state, opt)) {
        return;
    }
    Run(
        state, [&] { return ZUVOCopyFileCopyDirectory("/volume1/s/tree", "/volume2/copy", &opt) == 0; },
        [] { return Sh("/bin/cp -a /volume1/s/tree /volume2/floor") == 0; },
        [] { Sh("/bin/rm -rf /volume2/copy /volume2/floor"); }, "/volume2/copy", "/volume2/floor");
}

void BM_MoveTree(benchmark::State &state)
{
    ZUVO_COPY_OPT opt;
    if (!Ready(state, opt)) {
        return;
    }
    Run(
        state, [&] { return ZUVOCopyDirToExternal("/volume1/s/a", "/volume2/a", 0, &opt) == 0; },
        [] { return Sh("/bin/cp -a /volume1/s/b /volume2/b && /bin/rm -rf /volume1/s/b") == 0; },
        [] {
            Sh("/bin/rm -rf /volume2/a /volume2/b /volume1/s/a /volume1/s/b && /bin/cp -a /volume1/s/tree "
               "/volume1/s/a && /bin/cp -a /volume1/s/tree /volume1/s/b");
        },
        "/volume2/a", "/volume2/b");
}

} // namespace

BENCHMARK(BM_CopyTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
