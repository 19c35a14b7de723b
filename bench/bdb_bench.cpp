// A cache of 10,000 records: its rebuild and lookups through the cached-database functions, beside a bare
// B-tree of the same records through dbopen.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <db_185.h>
#include <fcntl.h>
#include <string>
#include <vector>

#include "zuvocore/bdb.h"

namespace {

constexpr int kRecords = 10000;

std::string BenchDir()
{
    static std::string dir;
    if (dir.empty()) {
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
            DBT data{};
            benchmark::DoNotOptimize(db->get(db, &key, &data, 0));
        }
    }
    db->close(db);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_CacheLookup(benchmark::State &state)
{
    std::string path = BenchDir() + "/lookup.db";
    auto keys = Keys();
    std::remove(path.c_str());
    ZUVLBDB *pDb = ZUVLCBdbOpen(path.c_str(), O_CREAT | O_RDWR, 0);
    for (auto &k : keys) {
        ZUVLCBdbSet(pDb, k.data(), static_cast<int>(k.size()), kValue.data(), static_cast<int>(kValue.size()));
    }
    void *buf = nullptr;
    size_t cb = 0;
    for (auto _ : state) {
        for (auto &k : keys) {
            benchmark::DoNotOptimize(ZUVLCBdbGet(pDb, k.data(), static_cast<int>(k.size()), &buf, &cb));
        }
    }
    ZUVLCBdbFree(buf);
    ZUVLCBdbClose(pDb);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BM_BareBtreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBtreeLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheLookup)->Unit(benchmark::kMillisecond);
