// A cache of 10,000 records: its rebuild and lookups through the cached-database functions, beside a bare
// B-tree of the same records through dbopen; the lookups also beside their floor on the same file.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <db_185.h>
#include <fcntl.h>
#include <string>
#include <vector>

#include "bench/floor_ratio.h"
#include "core/crypt/crypt_internal.h"
#include "zuvocore/bdb.h"

namespace {

// Every benchmark here stores the same sorted keys with one shared value, in a file under a
// temporary folder made once per run. The two build benchmarks time opening, filling and closing a
// new file in each iteration, while the two lookup benchmarks fill theirs before timing starts.
// The cached lookup then runs in turn with BareLookup, each through its own read-only handle on
// one file, and the two must return equal totals. Each benchmark makes its own data, so any of
// them can run alone.
constexpr int kRecords = 10000;

std::string BenchDir()
{
    static std::string dir;
    if (dir.empty()) {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/zuvo-bench-db-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            std::abort();
        }
        dir = tmpl;
    }
    return dir;
}

std::vector<std::string> Keys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < kRecords; ++i) {
        char key[32];
        // Padding to 16 digits makes byte order match numeric order: 42 becomes 0000000000000042,
        // and the keys reach the tree ascending.
        std::snprintf(key, sizeof key, "%016d", i);
        keys.emplace_back(key);
    }
    return keys;
}

const std::string kValue(64, 'v');

void BM_BareBtreeBuild(benchmark::State &state)
{
    std::string path = BenchDir() + "/bare.db";
    auto keys = Keys();
    for (auto _ : state) {
        // O_TRUNC empties the tree left by the previous iteration, so each one measures a full
        // build.
        DB *db = dbopen(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0666, DB_BTREE, nullptr);
        for (auto &k : keys) {
            DBT key{const_cast<char *>(k.data()), k.size()};
            DBT data{const_cast<char *>(kValue.data()), kValue.size()};
            db->put(db, &key, &data, 0);
        }
        db->close(db);
    }
}

void BM_CacheRebuild(benchmark::State &state)
{
    std::string path = BenchDir() + "/cache.db";
    auto keys = Keys();
    for (auto _ : state) {
        // The open below has no O_TRUNC; without this removal, later iterations would overwrite
        // existing records instead of building.
        std::remove(path.c_str());
        ZUVLBDB *pDb = ZUVLCBdbOpen(path.c_str(), O_CREAT | O_RDWR, 0);
        for (auto &k : keys) {
            ZUVLCBdbSet(pDb, k.data(), static_cast<int>(k.size()), kValue.data(), static_cast<int>(kValue.size()));
        }
        ZUVLCBdbConfSyncTimeSet(pDb, 1);
        ZUVLCBdbClose(pDb);
    }
}

void BM_BareBtreeLookup(benchmark::State &state)
{
    std::string path = BenchDir() + "/bare.db";
    auto keys = Keys();
    DB *db = dbopen(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0666, DB_BTREE, nullptr);
    for (auto &k : keys) {
        DBT key{const_cast<char *>(k.data()), k.size()};
        DBT data{const_cast<char *>(kValue.data()), kValue.size()};
        db->put(db, &key, &data, 0);
    }
    for (auto _ : state) {
        for (auto &k : keys) {
            DBT key{const_cast<char *>(k.data()), k.size()};
            // The get points data at memory owned by the library, so no value is copied here.
            DBT data{};
            benchmark::DoNotOptimize(db->get(db, &key, &data, 0));
        }
    }
    db->close(db);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The floor of a lookup: the bare get, then what the format asks of every lookup: the value unscrambled
// (a keyed substitution of each byte that depends on its position) into the caller's growable buffer.
struct BareLookup {
    // Borrowed: the destructor frees only buf, and the caller closes the handle.
    DB *db;
    zuvo::core::crypt::Tables tables;
    void *buf = nullptr;
    size_t cb = 0;

    explicit BareLookup(DB *opened) : db(opened)
    {
        for (unsigned i = 0; i < 256; ++i) {
            // 167 is odd, so the 256 results are all different and inverse gets every entry
            // filled. For i = 2, 347 wraps to 91, so perm[2] is 91 and inverse[91] is 2.
            tables.perm[i] = static_cast<uint8_t>(i * 167 + 13);
            tables.pair[i] = static_cast<uint8_t>(i ^ 0x5A);
        }
        for (unsigned i = 0; i < 256; ++i) {
            tables.inverse[tables.perm[i]] = static_cast<uint8_t>(i);
        }
    }
    ~BareLookup() { std::free(buf); }

    // The length of the value; -1 when absent.
    [[gnu::noinline]] long Get(const std::string &key)
    {
        DBT k{const_cast<char *>(key.data()), key.size()};
        DBT v{};
        if (db->get(db, &k, &v, 0) != 0) {
            return -1;
        }
        // The buffer only grows, so with values of equal length just the first call allocates.
        if (cb < v.size) {
            buf = std::realloc(buf, v.size);
            cb = v.size;
        }
        const auto *in = static_cast<const uint8_t *>(v.data);
        auto *out = static_cast<uint8_t *>(buf);
        for (size_t i = 0; i < v.size; ++i) {
            // The second term changes every 256 bytes; for the first 256 it is perm[0], 13, so
            // shift starts at 13.
            uint8_t shift = static_cast<uint8_t>(i + tables.perm[(i >> 8) & 0xFF]);
            // The casts wrap sums and differences to 0..255, keeping each index inside its table.
            // At i = 0 an input of 2 gives 91 + 13 = 104, pair gives 50, 50 - 13 = 37, and
            // inverse[37] is 40.
            uint8_t paired = tables.pair[static_cast<uint8_t>(tables.perm[in[i]] + shift)];
            out[i] = tables.inverse[static_cast<uint8_t>(paired - shift)];
        }
        return static_cast<long>(v.size);
    }
};

void BM_CacheLookup(benchmark::State &state)
{
    std::string path = BenchDir() + "/lookup.db";
    auto keys = Keys();
    std::remove(path.c_str());
    ZUVLBDB *pBuild = ZUVLCBdbOpen(path.c_str(), O_CREAT | O_RDWR, 0);
    for (auto &k : keys) {
        ZUVLCBdbSet(pBuild, k.data(), static_cast<int>(k.size()), kValue.data(), static_cast<int>(kValue.size()));
    }
    // Closed before the two read-only opens, so both readers start from the finished file.
    ZUVLCBdbClose(pBuild);

    ZUVLBDB *pDb = ZUVLCBdbOpen(path.c_str(), O_RDONLY, 0);
    void *buf = nullptr;
    size_t cb = 0;
    BareLookup bare(dbopen(path.c_str(), O_RDONLY, 0, DB_BTREE, nullptr));
    zuvo::bench::RunBesideFloor(
        state,
        [&] {
            // With every key found, the total is 10,000 times 64, or 640,000; a missing key adds
            // -1 on both sides.
            long total = 0;
            for (auto &k : keys) {
                total +=
                    ZUVLCBdbGet(pDb, k.data(), static_cast<int>(k.size()), &buf, &cb) == 0 ? static_cast<long>(cb) : -1;
            }
            return total;
        },
        [&] {
            long total = 0;
            for (auto &k : keys) {
                total += bare.Get(k);
            }
            return total;
        });
    bare.db->close(bare.db);
    ZUVLCBdbFree(buf);
    ZUVLCBdbClose(pDb);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BM_BareBtreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBtreeLookup)->Unit(benchmark::kMillisecond);
// Manual time is needed because each iteration also runs the floor; only the time of the cached
// lookups is reported as the iteration's.
BENCHMARK(BM_CacheLookup)->UseManualTime()->Unit(benchmark::kMillisecond);
