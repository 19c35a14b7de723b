// The map rebuild asks the pool meta store once per iSCSI LV: ZUVOSpacePoolMetaGet of every key of a store of
// 1,000 records (each call opens the store and scans it from the start) beside its floor, one read of the
// whole file into a std::unordered_map and the same lookups there. The store lives at the fixed path
// "/dev/vg1/zuvo_vg_reserved_area", so tools/bench.sh runs it in a sandbox appliance; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

#include "bench/floor_ratio.h"
#include "tests/support/pool_meta_fixture.h"
#include "zuvostorage/pool.h"

namespace {

constexpr int kRecords = 1000;
constexpr char kVg[] = "/dev/vg1";

std::string Key(int i)
{
    return "iscsi_" + std::to_string(i);
}

void LayOut()
{
    zuvo::test::PoolStoreImage image;
    for (int i = 0; i < kRecords; ++i) {
        image.records.push_back({Key(i), "iqn.2026-01.com.zuvo:target-" + std::to_string(i)});
    }
    zuvo::test::WritePoolStore(kVg, image);
}

long Ours()
{
    long found = 0;
    char value[1024];
    for (int i = 0; i < kRecords; ++i) {
        std::string key = Key(i);
        POOL_META_QUERY q{key.data(), nullptr};
        found += ZUVOSpacePoolMetaGet(kVg, &q, value, sizeof value) == 1;
    }
    return found;
}

// The least work for the same answers: the file read once, its live records put in a hash map.
long Floor()
{
    std::ifstream in(zuvo::test::PoolStorePath(kVg), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unordered_map<std::string, std::string> map;
    for (size_t pos = 72; pos + 2048 <= bytes.size(); pos += 2048) {
        map.emplace(bytes.c_str() + pos, bytes.c_str() + pos + 1024);
    }
    long found = 0;
    for (int i = 0; i < kRecords; ++i) {
        found += map.count(Key(i)) != 0;
    }
    return found;
}

void BM_PoolMetaGetAll(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    static bool laidOut = false;
    if (!laidOut) {
        LayOut();
        laidOut = true;
    }
    if (Ours() != kRecords) {
        std::fprintf(stderr, "the store did not answer every key\n");
        std::abort();
    }
    zuvo::bench::RunBesideFloor(state, Ours, Floor);
}

} // namespace

BENCHMARK(BM_PoolMetaGetAll)->UseManualTime()->Unit(benchmark::kMillisecond);
