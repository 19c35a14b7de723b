// Runs a function of ours beside its floor, the least work any in-process implementation must do for the same
// answer, and reports both and their ratio. The two run in turn in every iteration, so a machine that is busy
// with other work slows both alike and the ratio stays meaningful where the absolute times do not.
#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <type_traits>
#include <vector>
#include <unistd.h>

namespace zuvo::bench {

// ours() and floor() return comparable results; a floor that answers differently would prove nothing.
// other, when given, is a second floor of another kind (the same answers through another interface, say),
// reported under otherName as "<otherName>_us" and "<otherName>_ratio"; "ratio" stays against floor.
template <typename Ours, typename Floor, typename Other = std::nullptr_t>
void RunBesideFloor(benchmark::State &state, Ours &&ours, Floor &&floor, const char *otherName = nullptr,
                    Other &&other = nullptr)
{
    using Clock = std::chrono::steady_clock;
    constexpr bool kHasOther = !std::is_same_v<std::decay_t<Other>, std::nullptr_t>;
    if (ours() != floor()) {
        std::fprintf(stderr, "a floor and its function give different results\n");
        std::abort();
    }
    if constexpr (kHasOther) {
        if (ours() != other()) {
            std::fprintf(stderr, "a floor and its function give different results\n");
            std::abort();
        }
    }
    auto timed = [](auto &&fn) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(fn());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    double oursSeconds = 0;
    double floorSeconds = 0;
    double otherSeconds = 0;
    bool floorFirst = true;
    for (auto _ : state) {
        // Taking turns at going first, so that neither profits from what the other left in the caches.
        double f = floorFirst ? timed(floor) : 0;
        double o = timed(ours);
        if (!floorFirst) {
            f = timed(floor);
        }
        if constexpr (kHasOther) {
            otherSeconds += timed(other);
        }
        floorFirst = !floorFirst;
        floorSeconds += f;
        oursSeconds += o;
        state.SetIterationTime(o);
    }
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? oursSeconds / floorSeconds : 0;
    if constexpr (kHasOther) {
        const std::string name = otherName != nullptr ? otherName : "other";
        state.counters[name + "_us"] = benchmark::Counter(otherSeconds * 1e6, benchmark::Counter::kAvgIterations);
        state.counters[name + "_ratio"] = otherSeconds > 0 ? oursSeconds / otherSeconds : 0;
    }
}

// Reads a file once (the small files of the kernel and the tables: one read); of a folder, every regular file once, and sub-folders named "dev-*" too (the members
// of an md array's attribute folder).
inline void ReadEveryFile(const std::string &path, std::vector<char> &buf)
{
    if (DIR *d = opendir(path.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name[0] == '.' || (e->d_type == DT_DIR && name.compare(0, 4, "dev-") != 0)) {
                continue;
            }
            ReadEveryFile(path + "/" + name, buf);
        }
        closedir(d);
        return;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        benchmark::DoNotOptimize(read(fd, buf.data(), buf.size()));
        close(fd);
    }
}

// The benchmarks of the appliance's fixed paths run only inside a sandbox appliance, where tools/bench.sh
// starts them; elsewhere they are skipped. True when the benchmark must not run here.
inline bool SkippedOutsideAppliance(benchmark::State &state)
{
    if (access("/.sandbox/appliance", F_OK) == 0) {
        return false;
    }
    state.SkipWithError("needs the sandbox appliance; tools/bench.sh runs it there");
    return true;
}

} // namespace zuvo::bench
