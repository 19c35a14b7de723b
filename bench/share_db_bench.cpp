// The share cache over 1,000 shares, each beside its floor: a rebuild from smb.conf beside its least work (the
// same file parsed into sections and pairs, each share packed and put into a fresh B-tree file that is then
// renamed into place; the parse alone is printed as "parse_floor"), and the listing of every share (ZUVOShareEnum with 0x307: smb lock,
// cache opened with its age checks, every record unpacked and typed) beside a bare dbopen cursor walk over
// the cache file. Both need the fixed paths of a sandbox appliance, so tools/bench.sh starts them there;
// elsewhere they are skipped.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <db_185.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/floor_ratio.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

namespace {

constexpr int kShares = 1000;

// A smb.conf as the writer leaves it: [global], then 1,000 shares of every kind with all their keys.
std::string SmbConf()
{
    std::string text = "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n";
    for (int i = 0; i < kShares; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "share%04d", i);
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

void LayOut()
{
    static bool laidOut = false;
    if (laidOut) {
        return;
    }
    laidOut = true;
    zuvo::test::WriteAccountFiles(zuvo::test::SmallAccounts());
    zuvo::test::WriteFile("/etc/group", "users:x:100:alice,admin\nadministrators:x:101:admin\n");
    zuvo::test::WriteFile("/etc/group_desc", "");
    zuvo::test::SetDefaultsKey("maxdisks", "4");
    zuvo::test::WriteFile(ZUVO_SMB_CONF_PATH, SmbConf());
    ZUVOSHAREDB *db = ZUVOShareDBOpenDefault();
    if (db == nullptr) {
        std::fprintf(stderr, "the share cache could not be built\n");
        std::abort();
    }
    ZUVOShareDBClose(db);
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

// The rebuild's least work: the same parse, each share's pairs packed into one value and put into a fresh
// B-tree file under its name, the file closed and renamed over the previous one.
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
    for (const auto &[name, pairs] : sections) {
        if (pairs.count("path") == 0 || name == "global") {
            continue;
        }
        packed.clear();
        for (const auto &[key, value] : pairs) {
            packed.append(key).push_back('\0');
            packed.append(value).push_back('\0');
        }
        DBT key{const_cast<char *>(name.c_str()), name.size() + 1};
        DBT data{packed.data(), packed.size()};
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
    LayOut();
    if (Listed() != kShares) {
        std::fprintf(stderr, "the cache does not hold the %d shares\n", kShares);
        std::abort();
    }
    zuvo::bench::RunBesideFloor(
        state, [] { return ZUVOShareDBRebuild() == 0 ? static_cast<long>(kShares) : -1L; }, RebuiltShares,
        "parse_floor", ParsedShares);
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
    LayOut();
    zuvo::bench::RunBesideFloor(state, Listed, CursorWalk);
}

} // namespace

BENCHMARK(BM_ShareDBRebuild)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareEnum)->UseManualTime()->Unit(benchmark::kMicrosecond);
