// The share cache over 1,000 shares, and over 10,000 for the growth, each beside its floor: a rebuild from
// smb.conf beside its least work (the same file parsed into sections and pairs, each share packed,
// scrambled and put into a fresh B-tree file that is then renamed into place; the parse alone is printed as
// "parse_floor"), and the listing of every share (ZUVOShareEnum with 0x307) beside the least work of a
// listing under the same rules: the smb lock taken shared and given back, the cache file stat'ed for its
// size and opened, its deprecation flag read and its stored sync time read against smb.conf's, then a
// cursor walk that unscrambles every record, takes its name, path and flag word from it, types it by the
// mask and pushes its name into a string list. The bare cursor walk over the cache file, values left
// scrambled, is printed as "bare_walk". Both need the fixed paths of a sandbox appliance, so tools/bench.sh
// starts them there; elsewhere they are skipped.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <db_185.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/cache_floor.h"
#include "bench/floor_ratio.h"
#include "shares/share/share_internal.h"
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
    zuvo::bench::RunBesideFloor(
        state, [shares] { return ZUVOShareDBRebuild() == 0 ? shares : -1L; }, RebuiltShares, "parse_floor",
        ParsedShares);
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

} // namespace

BENCHMARK(BM_ShareDBRebuild)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareEnum)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
