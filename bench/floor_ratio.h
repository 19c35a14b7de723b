// Runs a function of ours beside its floor, the least work any in-process implementation must do for the same
// answer, and reports both and their ratio. The two run in turn in every iteration, so a machine that is busy
// with other work slows both alike and the ratio stays meaningful where the absolute times do not.
#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <type_traits>
#include <vector>
#include <unistd.h>

namespace zuvo::bench {

// A second floor of another kind (the same answers through another interface, say), reported under its name
// as "<name>_us" and "<name>_ratio".
template <typename Fn> struct OtherFloor {
    const char *name;
    Fn fn;
};
template <typename Fn> OtherFloor(const char *, Fn) -> OtherFloor<Fn>;

// ours() and floor() return comparable results; a floor that answers differently would prove nothing. "ratio"
// is against floor; each other floor gets counters of its own.
template <typename Ours, typename Floor, typename... Others>
void RunBesideFloors(benchmark::State &state, Ours &&ours, Floor &&floor, OtherFloor<Others>... others)
{
    using Clock = std::chrono::steady_clock;
    auto check = [&](auto &&fn) {
        if (ours() != fn()) {
            std::fprintf(stderr, "a floor and its function give different results\n");
            std::abort();
        }
    };
    check(floor);
    (check(others.fn), ...);
    auto timed = [](auto &&fn) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(fn());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    double oursSeconds = 0;
    double floorSeconds = 0;
    double otherSeconds[sizeof...(Others) + 1] = {};
    bool floorFirst = true;
    for (auto _ : state) {
        // Taking turns at going first, so that neither profits from what the other left in the caches.
        double f = floorFirst ? timed(floor) : 0;
        double o = timed(ours);
        if (!floorFirst) {
            f = timed(floor);
        }
        [[maybe_unused]] size_t i = 0;
        ((otherSeconds[i++] += timed(others.fn)), ...);
        floorFirst = !floorFirst;
        floorSeconds += f;
        oursSeconds += o;
        state.SetIterationTime(o);
    }
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? oursSeconds / floorSeconds : 0;
    [[maybe_unused]] size_t i = 0;
    [[maybe_unused]] auto report = [&](const char *name) {
        const double seconds = otherSeconds[i++];
        state.counters[std::string(name) + "_us"] = benchmark::Counter(seconds * 1e6, benchmark::Counter::kAvgIterations);
        state.counters[std::string(name) + "_ratio"] = seconds > 0 ? oursSeconds / seconds : 0;
    };
    (report(others.name), ...);
}

// The same with at most one other floor, named otherName (NULL: "other").
template <typename Ours, typename Floor, typename Other = std::nullptr_t>
void RunBesideFloor(benchmark::State &state, Ours &&ours, Floor &&floor, const char *otherName = nullptr,
                    Other &&other = nullptr)
{
    if constexpr (std::is_same_v<std::decay_t<Other>, std::nullptr_t>) {
        RunBesideFloors(state, ours, floor);
    } else {
        RunBesideFloors(state, ours, floor, OtherFloor{otherName != nullptr ? otherName : "other", other});
    }
}

// Reads a file once (the small files of the kernel and the tables: one read); of a folder, every regular file
// once, and sub-folders named "dev-*" too (the members of an md array's attribute folder). One open a file: a
// folder is told by the read that fails on it.
inline void ReadEveryFile(const std::string &path, std::vector<char> &buf)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (read(fd, buf.data(), buf.size()) >= 0 || errno != EISDIR) {
        close(fd);
        return;
    }
    DIR *d = fdopendir(fd);
    if (d == nullptr) {
        close(fd);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name[0] == '.' || (e->d_type == DT_DIR && name.compare(0, 4, "dev-") != 0)) {
            continue;
        }
        ReadEveryFile(path + "/" + name, buf);
    }
    closedir(d);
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
