// The recycle-bin migration over 500 shares beside its floor, 500 plain rewrites of the same smb.conf: the
// migration stores every share through the share set, and each store regenerates smb.conf, so the file's
// rewrite is the least work that any form of the per-share conversion must do. Needs the fixed paths of a
// sandbox appliance (tools/bench.sh starts it there); elsewhere it is skipped.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/floor_ratio.h"
#include "tests/support/extdisk_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvoshares/recycle.h"
#include "zuvoshares/sharedb.h"

namespace {

constexpr int kShares = 500;
constexpr char kInfo[] = "/etc/zuvoinfo.conf";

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
    zuvo::test::AddInternalVolumes({{1}}, 64 * zuvo::test::kExtMiB);
    std::string text = "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n";
    for (int i = 0; i < kShares; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "share%04d", i);
        zuvo::test::MakeDirs(std::string("/volume1/") + name);
        text += std::string("[") + name + "]\n\tcomment=\"share " + name + "\"\n\tpath=/volume1/" + name +
                "\n\tguest ok=no\n\tbrowseable=yes\n\tread list=nobody,alice,nobody\n"
                "\twrite list=nobody,admin,nobody\n\twriteable=no\n";
    }
    zuvo::test::WriteFile(ZUVO_SMB_CONF_PATH, text);
}

// One migration run: the old switch on, then every share converted. The number of shares stored, -1.
long Migration()
{
    zuvo::test::WriteFile(kInfo, "cifs_recycle_bin_enabled=\"yes\"\n");
    return ZUVOShareRecycleConfUpgrade() == 0 ? kShares : -1;
}

// The same smb.conf written kShares times through a temporary file and a rename, as the dump replaces it.
long Rewrites()
{
    std::ostringstream buf;
    buf << std::ifstream(ZUVO_SMB_CONF_PATH).rdbuf();
    const std::string text = buf.str();
    const std::string tmp = std::string(ZUVO_SMB_CONF_PATH) + ".bench";
    for (int i = 0; i < kShares; ++i) {
        FILE *fp = std::fopen(tmp.c_str(), "w");
        if (fp == nullptr || std::fwrite(text.data(), 1, text.size(), fp) != text.size() || std::fclose(fp) != 0 ||
            std::rename(tmp.c_str(), ZUVO_SMB_CONF_PATH) != 0) {
            return -1;
        }
    }
    return kShares;
}

void BM_RecycleMigration(benchmark::State &state)
{
    if (zuvo::bench::SkippedOutsideAppliance(state)) {
        return;
    }
    LayOut();
    zuvo::bench::RunBesideFloor(state, Migration, Rewrites);
}

} // namespace

BENCHMARK(BM_RecycleMigration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
