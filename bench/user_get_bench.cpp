// One user read from a cache of 10,000 users, and of 100,000 for the growth: the whole lookup (password
// lock, cache opened with its age checks, the record read, everything closed) beside its floor, the least
// work any lookup under the same rules must do: the password lock taken shared and given back; every file
// of the cache stat'ed for its size, opened, its deprecation flag read and, where it has a source, its
// stored sync time read against the source's; the name line and the shadow line read and unscrambled, the
// misc line looked for; everything closed. The bare dbopen, get and close of the same key in the name file,
// its value left scrambled, is printed beside as "bare_get". The lookup needs the fixed paths of a sandbox
// appliance, so tools/bench.sh starts it there; elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <db_185.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/cache_floor.h"
#include "bench/floor_ratio.h"
#include "tests/support/shares_fixture.h"
#include "zuvoshares/user.h"

namespace {

constexpr uint32_t kFirstUid = 2000;

std::string UserName(long i)
{
    char name[32];
    std::snprintf(name, sizeof name, "user%06ld", i);
    return name;
}

// The user in the middle of the B-tree, so that neither end of it flatters the lookup.
struct Target {
    std::string name;
    std::string key; // upper-cased, as the cache keys it
    uint32_t uid;
    explicit Target(long users) : name(UserName(users / 2)), uid(kFirstUid + static_cast<uint32_t>(users / 2))
    {
        for (char c : name) {
            key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
};

// The small appliance of the shares tests with the further users, each with a shadow line.
void LayOut(long users)
{
    zuvo::test::AccountFiles files = zuvo::test::SmallAccounts();
    for (long i = 0; i < users; ++i) {
        const std::string name = UserName(i);
        *files.passwd += name + ":x:" + std::to_string(kFirstUid + i) + ":100:" + name + ":/var/services/homes/" +
                         name + ":/bin/sh\n";
        *files.shadow += name + ":$1$ef$userhash:15000:0:99999:7:::\n";
    }
    zuvo::test::WriteAccountFiles(files);
    // An earlier benchmark in the same appliance may have built the cache from other users within the same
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
    const Target &target;
    ZUVOUSER *user = nullptr;
    explicit Ours(const Target &t) : target(t) {}
    ~Ours() { ZUVOUserFree(user); }
    long operator()() { return ZUVOUserGet(target.name.c_str(), &user) == 0 ? static_cast<long>(user->uid) : -1; }
};

// The value under the name key (with its NUL), unscrambled; false when absent.
bool Value(DB *db, const std::string &key, std::string &value)
{
    return zuvo::bench::UnscrambledValue(db, key.c_str(), key.size() + 1, value);
}

// The cache's files in handle order (names, ids, samba, misc, shadow, application privileges), each with
// the source its sync time is compared with.
constexpr const char *kSources[] = {"/etc/passwd", "/etc/passwd", nullptr, "/etc/zuvouser.conf", "/etc/shadow",
                                    "/etc/zuvoappprivilege.conf"};
constexpr int kNames = 0;
constexpr int kMisc = 3;
constexpr int kShadow = 4;

long Floor(const Target &target)
{
    static const std::vector<std::string> paths = zuvo::test::UserCacheFiles();
    zuvo::bench::SharedLockFile lock("/tmp/lock/lock_pw");
    if (!lock.held()) {
        return -1;
    }
    DB *dbs[6] = {};
    bool ok = true;
    for (int i = 0; i < 6 && ok; ++i) {
        ok = (dbs[i] = zuvo::bench::OpenCurrentCacheFile(paths[i].c_str(), kSources[i])) != nullptr;
    }
    std::string value;
    long uid = -1;
    std::string line;
    if (ok && Value(dbs[kNames], target.key, line) && Value(dbs[kShadow], target.key, value)) {
        Value(dbs[kMisc], target.key, value);
        // name:x:uid:...
        const size_t second = line.find(':', line.find(':') + 1);
        uid = second == std::string::npos ? -1 : std::strtol(line.c_str() + second + 1, nullptr, 10);
    }
    for (DB *db : dbs) {
        if (db != nullptr) {
            db->close(db);
        }
    }
    return uid;
}

// The stored passwd line of the user, as the cache keeps it (with its NUL).
std::string StoredLine(const Target &target)
{
    return target.name + ":x:" + std::to_string(target.uid) + ":100:" + target.name + ":/var/services/homes/" +
           target.name + ":/bin/sh";
}

// The bare get: the value stays scrambled as stored, so it answers the uid when a value of the stored line's
// size is found under the key.
long BareGet(const Target &target)
{
    static const std::string path = zuvo::test::UserCacheFiles()[ZUVO_USERDB_NAME];
    const size_t cbLine = StoredLine(target).size() + 1;
    DB *db = dbopen(path.c_str(), O_RDONLY, 0, DB_BTREE, nullptr);
    if (db == nullptr) {
        return -1;
    }
    DBT key{const_cast<char *>(target.key.c_str()), target.key.size() + 1};
    DBT data{};
    const long uid = db->get(db, &key, &data, 0) == 0 && data.size == cbLine ? static_cast<long>(target.uid) : -1;
    db->close(db);
    return uid;
}

void BM_UserGet(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    const long users = state.range(0);
    static long laidOut = 0;
    if (laidOut != users) {
        LayOut(users);
        laidOut = users;
    }
    const Target target(users);
    Ours ours(target);
    if (ours() != static_cast<long>(target.uid)) {
        std::fprintf(stderr, "the lookup did not find %s\n", target.name.c_str());
        std::abort();
    }
    zuvo::bench::RunBesideFloor(
        state, ours, [&] { return Floor(target); }, "bare_get", [&] { return BareGet(target); });
    state.counters["users"] = static_cast<double>(users);
}

} // namespace

BENCHMARK(BM_UserGet)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
