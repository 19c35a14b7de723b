// The share cache over 1,000 shares, and over 10,000 for the growth, each beside its floor: a rebuild from
// smb.conf beside its least work (the file read and parsed in one pass; for each share the check that no
// share of that name came before, its user lists made canonical with every name looked up in the user
// cache, its upper-cased key, its pairs packed, scrambled and put into a fresh B-tree file; the two metadata
// records; the file renamed into place. The earlier floor, a map-of-maps parse without the checks and
// lists, is printed as "old_floor", that parse alone as "parse_floor"), the smb.conf dump beside a plain
// rewrite of its bytes, and the listing of every share (ZUVOShareEnum with 0x307) beside the least work of a
// listing under the same rules: the smb lock taken shared and given back, the cache file stat'ed for its
// size and opened, its deprecation flag read and its stored sync time read against smb.conf's, then a
// cursor walk that unscrambles every record, takes its name, path and flag word from it, types it by the
// mask and pushes its name into a string list. The bare cursor walk over the cache file, values left
// scrambled, is printed as "bare_walk". Both need the fixed paths of a sandbox appliance, so tools/bench.sh
// starts them there; elsewhere they are skipped.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <db_185.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/cache_floor.h"
#include "bench/floor_ratio.h"
#include "shares/share/share_internal.h"
#include "shares/smbconf/smbconf_internal.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

namespace {

// A smb.conf as the writer leaves it: [global], then the shares, of every kind with all their keys.
std::string SmbConf(long shares)
{
    std::string text = "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n";
    for (long i = 0; i < shares; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "share%05ld", i);
        const std::string path = i % 10 == 0   ? "/volumeUSB1/usbshare1-" + std::to_string(i)
                                 : i % 10 == 1 ? "/volumeSATA/satashare" + std::to_string(i)
                                               : "/volume" + std::to_string(1 + i % 2) + "/" + name;
        text += std::string("[") + name +
                "]\n\tinvalid users=nobody,nobody\n\tvalid users=nobody,alice,admin,nobody\n"
                "\tcomment=\"share " +
                name + "\"\n\tpath=" + path + "\n\tguest ok=no\n\tbrowseable=yes\n" +
                (i % 10 == 2 ? "\tencryption=show\n\tlenEncKey=32\n" : "") +
                "\tfileindex=no\n\tmediaindex=no\n\tedit zuvoacl=no\n\tenable recycle bin=yes\n"
                "\trecycle bin admin only=no\n\thide unreadable=no\n\tftp disable list=no\n"
                "\tftp disable modify=no\n\tftp disable download=no\n\tread list=nobody,alice,nobody\n"
                "\twrite list=nobody,admin,nobody\n\twriteable=no\n";
    }
    return text;
}

// The appliance with a cache of that many shares; a later call with another number lays it out anew.
void LayOut(long shares)
{
    static long laidOut = 0;
    if (laidOut == shares) {
        return;
    }
    if (laidOut == 0) {
        zuvo::test::WriteAccountFiles(zuvo::test::SmallAccounts());
        zuvo::test::WriteFile("/etc/group", "users:x:100:alice,admin\nadministrators:x:101:admin\n");
        zuvo::test::WriteFile("/etc/group_desc", "");
        zuvo::test::SetDefaultsKey("maxdisks", "4");
    }
    laidOut = shares;
    zuvo::test::WriteFile(ZUVO_SMB_CONF_PATH, SmbConf(shares));
    // Built here rather than by the open's age check, which takes a file written within the same second
    // as the one before for unchanged.
    if (ZUVOShareDBRebuild() != 0) {
        std::fprintf(stderr, "the share cache could not be built\n");
        std::abort();
    }
}

// The number of shares in the cache.
long Listed()
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    const long n = ZUVOShareEnum(&list, ZUVO_SHARE_ENUM_ALL);
    ZUVLCSzListFree(list);
    return n;
}

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// smb.conf read into a map of sections and their pairs, the way any reader of the file must.
Sections ParseSmbConf()
{
    std::ifstream in(ZUVO_SMB_CONF_PATH);
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::map<std::string, std::string> *current = nullptr;
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        if (line[first] == '[') {
            current = &sections[line.substr(first + 1, line.rfind(']') - first - 1)];
            continue;
        }
        const size_t eq = line.find('=');
        if (current != nullptr && eq != std::string::npos) {
            (*current)[line.substr(first, eq - first)] = line.substr(eq + 1);
        }
    }
    return sections;
}

// Sections of smb.conf with a path.
long ParsedShares()
{
    const Sections sections = ParseSmbConf();
    long n = 0;
    for (const auto &[name, pairs] : sections) {
        n += pairs.count("path") != 0 && name != "global";
    }
    return n;
}

// The rebuild's least work: the same parse, each share's pairs packed into one value, scrambled and put
// into a fresh B-tree file under its name, the file closed and renamed over the previous one.
long RebuiltShares()
{
    const Sections sections = ParseSmbConf();
    const char *tmp = "/tmp/.floor.db.tmp";
    unlink(tmp);
    DB *db = dbopen(tmp, O_RDWR | O_CREAT | O_TRUNC, 0644, DB_BTREE, nullptr);
    if (db == nullptr) {
        return -1;
    }
    long n = 0;
    std::string packed;
    std::string scrambled;
    for (const auto &[name, pairs] : sections) {
        if (pairs.count("path") == 0 || name == "global") {
            continue;
        }
        packed.clear();
        for (const auto &[key, value] : pairs) {
            packed.append(key).push_back('\0');
            packed.append(value).push_back('\0');
        }
        // Scrambled, as every value of a cache is stored.
        DBT plain{packed.data(), packed.size()};
        scrambled.resize(packed.size());
        size_t cb = scrambled.size();
        if (ZUVLIBdbDbtEncode(&plain, scrambled.data(), &cb) != 0) {
            break;
        }
        DBT key{const_cast<char *>(name.c_str()), name.size() + 1};
        DBT data{scrambled.data(), cb};
        n += db->put(db, &key, &data, 0) == 0;
    }
    if (db->close(db) != 0 || std::rename(tmp, "/tmp/.floor.db") != 0) {
        return -1;
    }
    return n;
}

// The stored form of a user or group name, looked up by its upper-cased form in its cache file as the
// rebuild does; the batch asks each name once. Empty when there is none.
class NameCaches {
public:
    NameCaches()
        : users_(dbopen("/tmp/.db.user.name.3827", O_RDONLY, 0, DB_BTREE, nullptr)),
          groups_(dbopen("/tmp/.db.group.name.3827", O_RDONLY, 0, DB_BTREE, nullptr))
    {
    }
    ~NameCaches()
    {
        for (DB *db : {users_, groups_}) {
            if (db != nullptr) {
                db->close(db);
            }
        }
    }
    bool ok() const { return users_ != nullptr && groups_ != nullptr; }

    const std::string &Stored(std::string_view name)
    {
        upper_.assign(name);
        for (char &c : upper_) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        auto [it, fresh] = memo_.try_emplace(upper_);
        if (!fresh) {
            return it->second;
        }
        const bool group = !upper_.empty() && upper_[0] == '@';
        DB *db = group ? groups_ : users_;
        DBT key{const_cast<char *>(upper_.c_str() + group), upper_.size() - group + 1};
        DBT data{};
        if (db->get(db, &key, &data, 0) == 0) {
            plain_.resize(data.size);
            size_t cb = plain_.size();
            if (ZUVLIBdbDbtEncode(&data, plain_.data(), &cb) == 0) {
                const std::string_view line(plain_.data(), strnlen(plain_.data(), cb));
                const std::string_view stored = line.substr(0, std::min(line.find(':'), line.size()));
                it->second.reserve(stored.size() + 1);
                if (group) {
                    it->second.push_back('@');
                }
                it->second.append(stored);
            }
        }
        return it->second;
    }

private:
    DB *users_;
    DB *groups_;
    std::string upper_;
    std::string plain_;
    std::unordered_map<std::string, std::string> memo_;
};

// A user list made canonical: each item looked up, the ones that exist kept in their stored form.
void CanonicalList(std::string_view list, NameCaches &names, std::string &out)
{
    out.clear();
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string_view item = list.substr(at, comma - at);
        at = comma + 1;
        if (item.empty() || item == "nobody") {
            continue;
        }
        const std::string &stored = names.Stored(item);
        if (!stored.empty()) {
            out.append(out.empty() ? "" : ",").append(stored);
        }
    }
}

// The rebuild's fair floor (see the top of the file). The number of shares stored, or -1.
long FairRebuiltShares()
{
    const std::string text = zuvo::test::ReadFile(ZUVO_SMB_CONF_PATH);
    struct stat st;
    NameCaches names;
    const char *tmp = "/tmp/.floor.db.tmp";
    unlink(tmp);
    DB *db = dbopen(tmp, O_RDWR | O_CREAT | O_TRUNC, 0644, DB_BTREE, nullptr);
    if (db == nullptr || !names.ok() || stat(ZUVO_SMB_CONF_PATH, &st) != 0) {
        return -1;
    }
    std::unordered_set<std::string> seen;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::string name;
    std::string key;
    std::string list;
    std::string packed;
    std::string scrambled;
    long n = 0;
    auto store = [&] {
        bool hasPath = false;
        for (const auto &[k, v] : pairs) {
            hasPath = hasPath || k == "path";
        }
        if (name.empty() || name == "global" || !hasPath) {
            return true;
        }
        key = name;
        for (char &c : key) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (!seen.insert(key).second) {
            return true;
        }
        packed.clear();
        for (const auto &[k, v] : pairs) {
            packed.append(k).push_back('\0');
            if (k == "invalid users" || k == "valid users" || k == "read list" || k == "write list") {
                CanonicalList(v, names, list);
                packed.append(list).push_back('\0');
            } else {
                packed.append(v).push_back('\0');
            }
        }
        DBT plain{packed.data(), packed.size()};
        scrambled.resize(packed.size());
        size_t cb = scrambled.size();
        if (ZUVLIBdbDbtEncode(&plain, scrambled.data(), &cb) != 0) {
            return false;
        }
        DBT k{key.data(), key.size() + 1};
        DBT d{scrambled.data(), cb};
        n += db->put(db, &k, &d, 0) == 0;
        return true;
    };
    bool ok = true;
    for (size_t at = 0; at < text.size() && ok;) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            continue;
        }
        line.remove_prefix(first);
        if (line[0] == '[') {
            ok = store();
            name.assign(line.substr(1, line.rfind(']') - 1));
            pairs.clear();
        } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
            pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    ok = ok && store();
    // The two metadata records of a cache: its sync time and its deprecation flag.
    int32_t mtime = static_cast<int32_t>(st.st_mtime);
    int32_t deprecated = 0;
    DBT syncKey{const_cast<char *>(ZUVLC_BDB_KEY_SYNC_TIME), sizeof ZUVLC_BDB_KEY_SYNC_TIME - 1};
    DBT syncValue{&mtime, sizeof mtime};
    DBT flagKey{const_cast<char *>(ZUVLC_BDB_KEY_DEPRECATED), sizeof ZUVLC_BDB_KEY_DEPRECATED};
    DBT flagValue{&deprecated, sizeof deprecated};
    ok = ok && db->put(db, &syncKey, &syncValue, 0) == 0 && db->put(db, &flagKey, &flagValue, 0) == 0;
    if (db->close(db) != 0 || !ok || std::rename(tmp, "/tmp/.floor.db") != 0) {
        return -1;
    }
    return n;
}

void BM_ShareDBRebuild(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    const long shares = state.range(0);
    LayOut(shares);
    if (Listed() != shares) {
        std::fprintf(stderr, "the cache does not hold the %ld shares\n", shares);
        std::abort();
    }
    zuvo::bench::RunBesideFloors(
        state, [shares] { return ZUVOShareDBRebuild() == 0 ? shares : -1L; }, FairRebuiltShares,
        zuvo::bench::OtherFloor{"old_floor", RebuiltShares}, zuvo::bench::OtherFloor{"parse_floor", ParsedShares});
    state.counters["shares"] = static_cast<double>(shares);
}

// The listing's least work (see the top of the file). The number of names pushed, or -1.
long ListingFloor()
{
    using namespace zuvo::shares::share;
    zuvo::bench::SharedLockFile lock("/tmp/lock/lock_smb");
    if (!lock.held()) {
        return -1;
    }
    DB *db = zuvo::bench::OpenCurrentCacheFile(ZUVO_SHAREDB_PATH, ZUVO_SMB_CONF_PATH);
    std::string value;
    long n = -1;
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    if (db != nullptr && list != nullptr) {
        n = 0;
        DBT key{};
        DBT data{};
        for (int rc = db->seq(db, &key, &data, R_FIRST); rc == 0; rc = db->seq(db, &key, &data, R_NEXT)) {
            if (key.size == 0 || static_cast<const char *>(key.data)[0] == '#') {
                continue;
            }
            value.resize(data.size);
            size_t cb = data.size;
            if (data.size < kPackedStrings + 1 || ZUVLIBdbDbtEncode(&data, value.data(), &cb) != 0) {
                n = -1;
                break;
            }
            const char *name = value.data() + 4 + GetWord(value.data(), kOffName);
            const char *path = value.data() + 4 + GetWord(value.data(), kOffPath);
            const uint32_t flags = GetWord(value.data(), kOffFlags);
            const bool usb = std::strncmp(path, "/volumeUSB", 10) == 0;
            const bool sata = std::strncmp(path, "/volumeSATA", 11) == 0;
            const bool typed = usb || sata || (flags & ZUVO_SHARE_ENC_MOUNTED) == 0 ||
                               (flags & ZUVO_SHARE_ENC_MASK) == ZUVO_SHARE_ENC_LOCKED ||
                               (flags & ZUVO_SHARE_ENC_MASK) == ZUVO_SHARE_ENC_MOUNTED;
            if (typed && ZUVLCSzListPush(&list, name) < 0) {
                n = -1;
                break;
            }
            n += typed;
        }
    }
    ZUVLCSzListFree(list);
    if (db != nullptr) {
        db->close(db);
    }
    return n;
}

// Keys of the cache file that are no metadata, counted by a bare cursor walk.
long CursorWalk()
{
    DB *db = dbopen(ZUVO_SHAREDB_PATH, O_RDONLY, 0, DB_BTREE, nullptr);
    if (db == nullptr) {
        return -1;
    }
    long n = 0;
    DBT key{};
    DBT data{};
    for (int rc = db->seq(db, &key, &data, R_FIRST); rc == 0; rc = db->seq(db, &key, &data, R_NEXT)) {
        n += key.size > 0 && static_cast<const char *>(key.data)[0] != '#';
    }
    db->close(db);
    return n;
}

void BM_ShareEnum(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    const long shares = state.range(0);
    LayOut(shares);
    zuvo::bench::RunBesideFloor(state, Listed, ListingFloor, "bare_walk", CursorWalk);
    state.counters["shares"] = static_cast<double>(shares);
}

// smb.conf written again from the cache (ZUVOShareDBDump) beside a plain rewrite of the same bytes, made once
// before the run: a file beside it, synced, renamed over it. Beside them, "walk_floor": the same rewrite after a
// bare cursor walk over the records of the open cache, values left scrambled, the least reading that any dump
// must do to learn what the cache holds. A dump keeps the text of every section for the next one in the same
// process: with the second argument 1, each dump runs as the first of a process would, every section formatted
// from its record. The size of the file written, or -1.
void BM_ShareDBDump(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    const long shares = state.range(0);
    const bool cold = state.range(1) != 0;
    LayOut(shares);
    ZUVOSHAREDB *db = ZUVOShareDBOpenDefault();
    if (db == nullptr || ZUVOShareDBDump(db) != 0) {
        std::abort();
    }
    const std::string bytes = zuvo::test::ReadFile(ZUVO_SMB_CONF_PATH);
    const std::string tmp = std::string(ZUVO_SMB_CONF_PATH) + ".floor";
    auto rewrite = [&] {
        const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok =
            fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
        ok = fd >= 0 && close(fd) == 0 && ok && std::rename(tmp.c_str(), ZUVO_SMB_CONF_PATH) == 0;
        return ok ? static_cast<long>(bytes.size()) : -1L;
    };
    zuvo::bench::RunBesideFloor(
        state,
        [&] {
            if (cold) {
                zuvo::shares::smbconf::DumpMemoForget();
            }
            struct stat st;
            return ZUVOShareDBDump(db) == 0 && stat(ZUVO_SMB_CONF_PATH, &st) == 0 ? static_cast<long>(st.st_size) : -1L;
        },
        rewrite, "walk_floor",
        [&] {
            DB *cache = db->pDb->db;
            DBT key{};
            DBT data{};
            size_t seen = 0;
            for (int rc = cache->seq(cache, &key, &data, R_FIRST); rc == 0;
                 rc = cache->seq(cache, &key, &data, R_NEXT)) {
                seen += data.size;
            }
            benchmark::DoNotOptimize(seen);
            return rewrite();
        });
    ZUVOShareDBClose(db);
    state.counters["shares"] = static_cast<double>(shares);
    state.counters["cold"] = cold ? 1 : 0;
}

} // namespace

BENCHMARK(BM_ShareDBDump)->Args({1000, 0})->Args({1000, 1})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareDBRebuild)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareEnum)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
