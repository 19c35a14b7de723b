// String hashes beside std::unordered_map doing the same work: setting and getting 100,000 keys.
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuvocore/szhash.h"

namespace {

// Times filling a string hash and looking keys up in it, each beside std::unordered_map on the
// same keys. RandomKeys draws them from a fixed seed, so both sides of a pair work on identical
// strings. The set benchmarks build and free a whole table per iteration; the get benchmarks fill
// one table before the loop and time one lookup per iteration.
constexpr size_t kKeys = 100000;

std::vector<std::string> RandomKeys(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> out(n);
    for (auto &s : out) {
        // Lengths run from 6 to 24: a remainder of 0 gives 6, one of 18 gives 24.
        s.resize(6 + rng() % 19);
        for (auto &c : s)
            c = static_cast<char>('a' + rng() % 26);
    }
    return out;
}

void BM_SzHashSet(benchmark::State &state)
{
    auto keys = RandomKeys(kKeys, 1);
    for (auto _ : state) {
        ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
        for (const auto &k : keys)
            ZUVLCSzHashSetValue(&pHash, k.c_str(), "value");
        benchmark::DoNotOptimize(pHash);
        // Freed inside the timed loop, because the map opposite is also destroyed at the end of
        // each iteration.
        ZUVLCSzHashFree(pHash);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kKeys));
}

void BM_UnorderedMapSet(benchmark::State &state)
{
    auto keys = RandomKeys(kKeys, 1);
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> map;
        for (const auto &k : keys)
            map[k] = "value";
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kKeys));
}

void BM_SzHashGet(benchmark::State &state)
{
    auto keys = RandomKeys(kKeys, 2);
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    for (const auto &k : keys)
        ZUVLCSzHashSetValue(&pHash, k.c_str(), "value");
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZUVLCSzHashGetValue(pHash, keys[i++ % kKeys].c_str()));
    ZUVLCSzHashFree(pHash);
}

void BM_UnorderedMapGet(benchmark::State &state)
{
    auto keys = RandomKeys(kKeys, 2);
    std::unordered_map<std::string, std::string> map;
    for (const auto &k : keys)
        map[k] = "value";
    // The index wraps after the last key, 99,999, back to 0. Each key was stored above, so only
    // hits are timed.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(keys[i++ % kKeys]));
}

}  // namespace

BENCHMARK(BM_SzHashSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SzHashGet);
BENCHMARK(BM_UnorderedMapGet);
