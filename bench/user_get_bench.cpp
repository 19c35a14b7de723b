// One user read from a cache of 10,000 users: the whole lookup (password lock, cache opened with its age
// checks, the record read, everything closed) beside its floor, one bare dbopen, get and close of the same
// key in the same name file. The lookup needs the fixed paths of a sandbox appliance, so tools/bench.sh
// starts it there; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <db_185.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "bench/floor_ratio.h"
#include "tests/support/shares_fixture.h"
#include "zuvoshares/user.h"

namespace {

constexpr int kUsers = 10000;
constexpr uint32_t kFirstUid = 2000;
// A user in the middle of the B-tree, so that neither end of it flatters the lookup.
constexpr char kName[] = "user05000";
constexpr char kKey[] = "USER05000";
constexpr uint32_t kUid = kFirstUid + 5000;

std::string UserName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "user%05d", i);
    return name;
}

// The small appliance of the shares tests with 10,000 further users, each with a shadow line.
void LayOut()
{
    zuvo::test::AccountFiles files = zuvo::test::SmallAccounts();
    for (int i = 0; i < kUsers; ++i) {
        std::string name = UserName(i);
        *files.passwd += name + ":x:" + std::to_string(kFirstUid + i) + ":100:" + name + ":/var/services/homes/" +
                         name + ":/bin/sh\n";
        *files.shadow += name + ":$1$ef$userhash:15000:0:99999:7:::\n";
    }
    zuvo::test::WriteAccountFiles(files);
    // An earlier benchmark in the same appliance may have built the cache from fewer users within the same
    // second, which the cache would take as current.
    for (const std::string &path : zuvo::test::UserCacheFiles()) {
        unlink(path.c_str());
    }
    ZUVOUSERDB *db = ZUVOUserDBOpen();
    if (db == nullptr) {
        std::fprintf(stderr, "the user cache could not be built\n");
        std::abort();
    }
    ZUVOUserDBClose(db);
}

struct Ours {
    ZUVOUSER *user = nullptr;
    ~Ours() { ZUVOUserFree(user); }
    long operator()() { return ZUVOUserGet(kName, &user) == 0 ? static_cast<long>(user->uid) : -1; }
};

// The stored passwd line of the user, as the cache keeps it (with its NUL).
std::string StoredLine()
{
    const std::string name = kName;
    return name + ":x:" + std::to_string(kUid) + ":100:" + name + ":/var/services/homes/" + name + ":/bin/sh";
}

// The bare get: the value stays scrambled as stored, so the floor answers the uid when a value of the stored
// line's size is found under the key.
long Floor()
{
    static const std::string path = zuvo::test::UserCacheFiles()[ZUVO_USERDB_NAME];
    static const size_t cbLine = StoredLine().size() + 1;
    DB *db = dbopen(path.c_str(), O_RDONLY, 0, DB_BTREE, nullptr);
    if (db == nullptr) {
        return -1;
    }
    DBT key{const_cast<char *>(kKey), sizeof kKey};
    DBT data{};
    const long uid = db->get(db, &key, &data, 0) == 0 && data.size == cbLine ? static_cast<long>(kUid) : -1;
    db->close(db);
    return uid;
}

void BM_UserGet(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    static bool laidOut = false;
    if (!laidOut) {
        LayOut();
        laidOut = true;
    }
    Ours ours;
    if (ours() != static_cast<long>(kUid)) {
        std::fprintf(stderr, "the lookup did not find %s\n", kName);
        std::abort();
    }
    zuvo::bench::RunBesideFloor(state, ours, Floor);
}

} // namespace

BENCHMARK(BM_UserGet)->UseManualTime()->Unit(benchmark::kMicrosecond);
