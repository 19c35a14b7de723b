// Runs a function of ours beside its floor, the least work any in-process implementation must do for the same
// answer, and reports both and their ratio. The two run in turn in every iteration, so a machine that is busy
// with other work slows both alike and the ratio stays meaningful where the absolute times do not. The floor
// runs before the call in every iteration: after a call that forked, each page the parent then writes is copied
// once, and a floor run behind it would pay for the call's children. Other floors of a row, printed beside it,
// run as many times after the loop, so that nothing they leave behind slows the call. Beside the ratio,
// "children" is the number of processes the call started, on average per call.
#pragma once

#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace zuvo::bench {

// The last process id handed out in this pid namespace (the sandbox's own), or -1 where it cannot be read:
// what it moved by around a call is the number of processes (and threads) the call started.
inline long LastPid()
{
    long pid = -1;
    if (FILE *fp = std::fopen("/proc/sys/kernel/ns_last_pid", "re")) {
        if (std::fscanf(fp, "%ld", &pid) != 1) {
            pid = -1;
        }
        std::fclose(fp);
    }
    return pid;
}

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
    auto timed = [](auto &&fn) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(fn());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    double oursSeconds = 0;
    double floorSeconds = 0;
    double otherSeconds[sizeof...(Others) + 1] = {};
    double children = 0;
    bool counted = true;
    for (auto _ : state) {
        const double f = timed(floor);
        const long before = LastPid();
        const double o = timed(ours);
        const long after = LastPid();
        counted = counted && before >= 0 && after >= before;
        children += static_cast<double>(after - before);
        floorSeconds += f;
        oursSeconds += o;
        state.SetIterationTime(o);
    }
    // The other floors run after the loop, as many times: a floor that parses into maps frees hundreds of
    // thousands of small blocks, and the call's next large allocation would first have to sort them all.
    [[maybe_unused]] size_t i = 0;
    [[maybe_unused]] auto timeOther = [&](auto &&fn) {
        check(fn);
        for (benchmark::IterationCount n = 0; n < state.iterations(); ++n) {
            otherSeconds[i] += timed(fn);
        }
        ++i;
    };
    (timeOther(others.fn), ...);
    // The reading of the counter itself starts nothing; -1 where it cannot be read.
    state.counters["children"] =
        counted ? benchmark::Counter(children, benchmark::Counter::kAvgIterations) : benchmark::Counter(-1);
    state.counters["floor_us"] = benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? oursSeconds / floorSeconds : 0;
    i = 0;
    [[maybe_unused]] auto report = [&](const char *name) {
        const double seconds = otherSeconds[i++];
        state.counters[std::string(name) + "_us"] =
            benchmark::Counter(seconds * 1e6, benchmark::Counter::kAvgIterations);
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
