// The cache-set engine with the rules of a one-file cache that rebuilds after any failed open and hands back
// other deprecation flags, as a cache of shares uses it.
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>

#include "shares/cachedb/cache_set.h"
#include "tests/support/sandbox.h"
#include "tests/support/shares_fixture.h"
#include "zuvocore/bdb.h"

using namespace zuvo::shares::cachedb;
using namespace zuvo::test;

namespace {

constexpr char kSource[] = "/etc/toy.conf";
constexpr FileSpec kToyFiles[] = {{".3827", 0, kSource, false}};
constexpr int kToyOrder[] = {0};
// Lets the tests tell a rebuild from a plain reopen, since both end in an open set.
int g_builds = 0;

// Stores no entries, only the modification time of the source as the sync time. A missing source
// fails the build.
int BuildToy(ZUVLBDB **rgpDb)
{
    ++g_builds;
    struct stat st;
    if (::stat(kSource, &st) != 0)
        return -1;
    return ZUVLCBdbConfSyncTimeSet(rgpDb[0], static_cast<int32_t>(st.st_mtime));
}

const CacheSetDesc kToy = {
    .liveBase = "/tmp/.db.toy",
    .tmpBase = "/tmp/.db.toy.tmp",
    .files = kToyFiles,
    .nFiles = 1,
    .order = kToyOrder,
    .rebuildOnAnyOpenFailure = true,
    .returnOtherFlags = true,
    .build = BuildToy,
    .rebuildName = "ToyRebuild",
    .openFileName = "ToyOpen",
    .kind = "toy",
};

TEST(CacheSet, RebuildsADamagedFileAtOnceWhenEveryFailedOpenCounts)
{
    WriteFile(kSource, "a=1\n");
    // These 8192 bytes are no database, so the open fails; kToy asks for a rebuild on any failed
    // open, and the check afterwards finds nothing left to do.
    WriteFile("/tmp/.db.toy.3827", std::string(8192, 'x'), 0666);
    ZUVLBDB *db[1] = {nullptr};
    ASSERT_EQ(OpenLiveSet(db, kToy), 0);
    EXPECT_EQ(g_builds, 1);
    EXPECT_EQ(CheckAndRebuildSet(db, kToy), 0);
    CloseSet(db, 1);
}

TEST(CacheSet, HandsBackAnUnknownDeprecationFlag)
{
    WriteFile(kSource, "a=1\n");
    ZUVLBDB *db[1] = {nullptr};
    ASSERT_EQ(OpenLiveSet(db, kToy), 0);
    // Flag 2 comes back unchanged because kToy sets returnOtherFlags, while flag 1 makes the
    // engine reopen the file. A rebuild in place of a reopen would show as a second build or a new
    // inode.
    ASSERT_EQ(ZUVLCBdbDeprecatedSet(db[0], 2), 0);
    EXPECT_EQ(CheckAndRebuildSet(db, kToy), 2);
    ASSERT_EQ(ZUVLCBdbDeprecatedSet(db[0], 1), 0);
    const ino_t before = InodeOf("/tmp/.db.toy.3827");
    EXPECT_EQ(CheckAndRebuildSet(db, kToy), 1) << "flag 1: reopened";
    EXPECT_EQ(InodeOf("/tmp/.db.toy.3827"), before) << "without a rebuild";
    EXPECT_EQ(g_builds, 1);
    CloseSet(db, 1);
}

} // namespace
