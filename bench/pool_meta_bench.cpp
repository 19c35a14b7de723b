// The map rebuild asks the pool meta store once per iSCSI LV: ZUVOSpacePoolMetaGet of 1,000 keys spread over a
// store of 1,000 records, and of 100 keys spread over 10,000 records (a 20 MiB store) to show the growth of a
// call with its store. Each call opens the
// store, locks it shared, reads its header and scans it from the start until it meets the record, so its fair
// floor does the same per key with the least work: one open, the shared lock, the header, and the records
// read as the call reads them, 64 at a time, until the one asked for. The earlier floor, which read the whole
// store for every key, is printed as "old_floor"; beside them, under "batch_floor", what a batch interface
// would save: the file read once into a hash map for all the lookups. The store lives at the fixed path
// "/dev/vg1/zuvo_vg_reserved_area", so tools/bench.sh runs it in a sandbox appliance; elsewhere it is skipped.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "bench/floor_ratio.h"
#include "storage/pool/pool_meta_scope.h"
#include "tests/support/pool_meta_fixture.h"
#include "zuvostorage/pool.h"

namespace {

constexpr char kVg[] = "/dev/vg1";
constexpr size_t kHeader = 72;
constexpr size_t kRecord = 2048;

std::string Key(int i)
{
    return "iscsi_" + std::to_string(i);
}

// The keys asked for, evenly over the store, so that a larger store costs more per call.
std::vector<std::string> Keys(int records, int lookups)
{
    std::vector<std::string> keys;
    for (int i = 0; i < lookups; ++i) {
        keys.push_back(Key(static_cast<int>(static_cast<long>(i) * records / lookups)));
    }
    return keys;
}

void LayOut(int records)
{
    zuvo::test::PoolStoreImage image;
    for (int i = 0; i < records; ++i) {
        image.records.push_back({Key(i), "iqn.2026-01.com.zuvo:target-" + std::to_string(i)});
    }
    zuvo::test::WritePoolStore(kVg, image);
}

long Ours(const std::vector<std::string> &keys)
{
    long found = 0;
    char value[1024];
    for (const std::string &key : keys) {
        POOL_META_QUERY q{const_cast<char *>(key.c_str()), nullptr};
        found += ZUVOSpacePoolMetaGet(kVg, &q, value, sizeof value) == 1;
    }
    return found;
}

// One call's least work: open, shared lock, the whole store in one read, a scan of the live records.
bool PerCallLookup(const std::string &path, const std::string &key, std::vector<char> &buf)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool found = false;
    if (flock(fd, LOCK_SH) == 0 && fstat(fd, &st) == 0) {
        buf.resize(static_cast<size_t>(st.st_size));
        if (read(fd, buf.data(), buf.size()) == static_cast<ssize_t>(buf.size())) {
            for (size_t pos = kHeader; pos + kRecord <= buf.size() && !found; pos += kRecord) {
                found = std::strcmp(buf.data() + pos, key.c_str()) == 0;
            }
        }
    }
    close(fd);
    return found;
}

// One call's least work, stopping at the record: open, shared lock, the header, then chunks of 64 records
// until the key is met.
bool StoppingLookup(const std::string &path, const std::string &key, std::vector<char> &buf)
{
    constexpr size_t kChunk = 64 * kRecord;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool found = false;
    unsigned char header[kHeader];
    if (flock(fd, LOCK_SH) == 0 && read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header)) {
        const uint32_t count =
            uint32_t{header[68]} << 24 | uint32_t{header[69]} << 16 | uint32_t{header[70]} << 8 | uint32_t{header[71]};
        buf.resize(kChunk);
        for (uint32_t seen = 0; seen < count && !found;) {
            const size_t want = std::min<size_t>(64, count - seen) * kRecord;
            const ssize_t got = read(fd, buf.data(), want);
            if (got < static_cast<ssize_t>(kRecord)) {
                break;
            }
            for (size_t pos = 0; pos + kRecord <= static_cast<size_t>(got) && !found; pos += kRecord, ++seen) {
                found = std::strcmp(buf.data() + pos, key.c_str()) == 0;
            }
        }
    }
    close(fd);
    return found;
}

long StoppingFloor(const std::vector<std::string> &keys)
{
    static const std::string path = zuvo::test::PoolStorePath(kVg);
    std::vector<char> buf;
    long found = 0;
    for (const std::string &key : keys) {
        found += StoppingLookup(path, key, buf);
    }
    return found;
}

long PerCallFloor(const std::vector<std::string> &keys)
{
    static const std::string path = zuvo::test::PoolStorePath(kVg);
    std::vector<char> buf;
    long found = 0;
    for (const std::string &key : keys) {
        found += PerCallLookup(path, key, buf);
    }
    return found;
}

// A batch interface's floor: the file read once, its live records put in a hash map.
long BatchFloor(const std::vector<std::string> &keys)
{
    std::ifstream in(zuvo::test::PoolStorePath(kVg), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unordered_map<std::string, std::string> map;
    for (size_t pos = kHeader; pos + kRecord <= bytes.size(); pos += kRecord) {
        map.emplace(bytes.c_str() + pos, bytes.c_str() + pos + 1024);
    }
    long found = 0;
    for (const std::string &key : keys) {
        found += map.count(key) != 0;
    }
    return found;
}

void BM_PoolMetaGetAll(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    const int records = static_cast<int>(state.range(0));
    LayOut(records);
    const std::vector<std::string> keys = Keys(records, static_cast<int>(state.range(1)));
    if (Ours(keys) != static_cast<long>(keys.size())) {
        std::fprintf(stderr, "the store did not answer every key\n");
        std::abort();
    }
    zuvo::bench::RunBesideFloors(
        state, [&] { return Ours(keys); }, [&] { return StoppingFloor(keys); },
        zuvo::bench::OtherFloor{"old_floor", [&] { return PerCallFloor(keys); }},
        zuvo::bench::OtherFloor{"batch_floor", [&] { return BatchFloor(keys); }});
}

// The same lookups as a map rebuild makes them, inside its scope: the store is read once for all of them,
// so their floor is the batch floor.
void BM_PoolMetaGetAllInRebuild(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    const int records = static_cast<int>(state.range(0));
    LayOut(records);
    const std::vector<std::string> keys = Keys(records, static_cast<int>(state.range(1)));
    zuvo::bench::RunBesideFloor(
        state,
        [&] {
            zuvo::storage::detail::PoolMetaScope rebuild;
            return Ours(keys);
        },
        [&] { return BatchFloor(keys); });
}

} // namespace

BENCHMARK(BM_PoolMetaGetAllInRebuild)
    ->Args({1000, 1000})
    ->Args({10000, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolMetaGetAll)->Args({1000, 1000})->Args({10000, 100})->UseManualTime()->Unit(benchmark::kMillisecond);
