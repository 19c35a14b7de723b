#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "storage/pool/pool_meta_scope.h"
#include "tests/support/emulator.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/pool_meta_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/pool.h"

using namespace zuvo::test;

namespace {

constexpr const char kVg[] = "/dev/vg1";

std::string Store()
{
    return ReadFile(PoolStorePath(kVg));
}

// Without a count the encoder uses the number of live records, leaving out those keyed "@deleted".
// Passing a count builds headers that disagree with the records, such as 0 in front of one record
// or 2 in front of one.
PoolStoreImage Image(std::vector<PoolRecordImage> records, std::optional<uint32_t> count = {})
{
    PoolStoreImage image;
    image.records = std::move(records);
    image.count = count;
    return image;
}

// One operator on a handle opened read-write, as the wrappers do.
struct Opened {
    // A handle is bound to one open of the store, and its count comes from the header at that
    // moment. Tests that chain changes mostly use a new Opened for each, in a block of its own, so
    // the handle is closed before the file is compared.
    POOL_META_HANDLE handle{};
    POOL_META_OPS ops{};
    // A value Open does not return in these tests, so a match on 0 or -1 must come from the call
    // itself.
    int rc = -2;
    explicit Opened(int flags = O_RDWR) { rc = ZUVOSpacePoolMetaOpen(kVg, flags, &handle, &ops); }
    ~Opened() { ZUVOSpacePoolMetaClose(&handle); }
};

// Folds the result into one string: the value when the call returns 1, otherwise the code in angle
// brackets, so "<0>" is not found and "<-1>" is an error. The buffer holds the longest value a
// field can store, 1023 characters and the NUL.
std::string Get(const char *key)
{
    char buf[1024] = "untouched";
    POOL_META_QUERY q{const_cast<char *>(key), nullptr};
    int rc = ZUVOSpacePoolMetaGet(kVg, &q, buf, sizeof buf);
    return rc == 1 ? std::string(buf) : "<" + std::to_string(rc) + ">";
}

TEST(PoolMetaOpen, RefusesWhatIsNoVersionOneStore)
{
    struct Case {
        const char *name;
        std::string bytes;
        const char *log;
    } cases[] = {
        {"bad magic", EncodePoolStore([] {
             auto i = Image({});
             i.magic = "QUINTARA_SUPER_BLOCK";
             return i;
         }()),
         "bad magic number: QUINTARA_SUPER_BLOCK"},
        {"version 2", EncodePoolStore([] {
             auto i = Image({});
             i.version = 2;
             return i;
         }()),
         "failed to init pool meta operators, version: 2"},
        {"header cut in the count", EncodePoolStore(Image({})).substr(0, 70), "failed to read counts"},
        {"header cut in the magic", std::string("QUINTARA"), "failed to read magic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearSyslog();
        WriteFile(PoolStorePath(kVg), c.bytes);
        POOL_META_HANDLE h{};
        POOL_META_OPS ops{};
        EXPECT_EQ(ZUVOSpacePoolMetaOpen(kVg, O_RDWR, &h, &ops), -1);
        // The handle starts zeroed, and 0 is a valid descriptor. Open has to write -1 itself on
        // failure, or a later Close, such as the one in the destructor of Opened, could act on
        // descriptor 0.
        EXPECT_EQ(h.fd, -1);
        EXPECT_EQ(ops.Add, nullptr);
        EXPECT_TRUE(SyslogContains(c.log));
        // No wrapper writes to such a store.
        EXPECT_EQ(ZUVOSpacePoolMetaDelete(kVg, "iscsi_0"), -1);
        EXPECT_EQ(ReadFile(PoolStorePath(kVg)), c.bytes);
    }
    RemoveTree(PoolStorePath(kVg));
    POOL_META_HANDLE h{};
    POOL_META_OPS ops{};
    EXPECT_EQ(ZUVOSpacePoolMetaOpen(kVg, O_RDONLY, &h, &ops), -1);
    EXPECT_TRUE(SyslogContains("Failed to open path: /dev/vg1/zuvo_vg_reserved_area, errno="));
    // Clearing the error first proves that the code read below was set by the call with the null
    // path and not left over from the failed open before it.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSpacePoolMetaOpen(nullptr, O_RDONLY, &h, &ops), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(PoolMetaScan, CountZeroFindsNothingEvenInRecordsBehindIt)
{
    // Count 0 with a record behind the header: nothing after the last live record is looked at.
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}}, 0));
    EXPECT_EQ(Get("iscsi_0"), "<0>");
    char buf[64];
    // With a null key and a value set, the query runs the other way round: it looks for the value
    // and returns the key.
    POOL_META_QUERY byValue{nullptr, const_cast<char *>("iqn.t0")};
    EXPECT_EQ(ZUVOSpacePoolMetaGet(kVg, &byValue, buf, sizeof buf), 0);
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    // Enumerating an empty store succeeds with 0 and adds nothing to the hash; it is not reported
    // as "not found".
    EXPECT_EQ(ZUVOSpacePoolMetaEnum(kVg, &hash), 0);
    EXPECT_EQ(ZUVLCSzHashGetValue(hash, "iscsi_0"), nullptr);
    ZUVLCSzHashFree(hash);
    // A record added to such a store goes right after the header.
    {
        Opened o;
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(o.ops.Add(&o.handle, "iscsi_1", "iqn.t1"), 0);
    }
    // The new record has overwritten the stale iscsi_0 in the first slot, so the file keeps its
    // length and the count goes from 0 to 1.
    EXPECT_EQ(Store(), EncodePoolStore(Image({{"iscsi_1", "iqn.t1"}})));
}

TEST(PoolMetaScan, FreeSlotsArePassedOverAndReused)
{
    // Two live records among four slots give a count of 2. Free slots do not use up the count, so
    // the scan must go on to the fourth slot to reach iscsi_1.
    WritePoolStore(kVg, Image({{"@deleted", "old"}, {"iscsi_0", "iqn.t0"}, {"@deleted", ""}, {"iscsi_1", "iqn.t1"}}));
    EXPECT_EQ(Get("iscsi_1"), "iqn.t1");
    char key[64] = "";
    POOL_META_QUERY byValue{nullptr, const_cast<char *>("iqn.t1")};
    EXPECT_EQ(ZUVOSpacePoolMetaGet(kVg, &byValue, key, sizeof key), 1);
    EXPECT_STREQ(key, "iscsi_1");
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    ASSERT_EQ(ZUVOSpacePoolMetaEnum(kVg, &hash), 0);
    EXPECT_STREQ(ZUVLCSzHashGetValue(hash, "iscsi_0"), "iqn.t0");
    EXPECT_STREQ(ZUVLCSzHashGetValue(hash, "iscsi_1"), "iqn.t1");
    EXPECT_EQ(ZUVLCSzHashGetValue(hash, "@deleted"), nullptr);
    ZUVLCSzHashFree(hash);

    // The first free slot takes the record, whatever its value held.
    {
        Opened o;
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(o.ops.Add(&o.handle, "volume_1_cache_mode", "1"), 0);
    }
    // Slot 0 is reused and its old value is gone, while the other slots keep their bytes. The
    // count rises from 2 to 3.
    EXPECT_EQ(Store(),
              EncodePoolStore(Image(
                  {{"volume_1_cache_mode", "1"}, {"iscsi_0", "iqn.t0"}, {"@deleted", ""}, {"iscsi_1", "iqn.t1"}})));
    // Then the second; the next one goes after the last live record.
    for (const char *k : {"a", "b"}) {
        Opened o;
        ASSERT_EQ(o.ops.Add(&o.handle, k, "v"), 0);
    }
    // Here "a" took slot 2, the last free one, and "b" was appended as slot 4. The count is now 5,
    // one for each slot.
    EXPECT_EQ(
        Store(),
        EncodePoolStore(Image(
            {{"volume_1_cache_mode", "1"}, {"iscsi_0", "iqn.t0"}, {"a", "v"}, {"iscsi_1", "iqn.t1"}, {"b", "v"}})));
}

// A store far larger than one read of the scan, with free slots on both sides of a read's edge and records
// behind the count: every operator finds, changes and places records exactly where a record-by-record walk
// would.
TEST(PoolMetaScan, LargeStoresAreWalkedExactlyAcrossReads)
{
    std::vector<PoolRecordImage> records;
    for (int i = 0; i < 200; ++i) {
        // A record is 2048 bytes, a 1024-byte key and a 1024-byte value. Slots 63 and 64 therefore
        // meet 64 * 2048 = 131072 bytes past the header, and a free slot lies on either side of
        // that point.
        bool freeSlot = i == 63 || i == 64 || i == 130;
        records.push_back({freeSlot ? "@deleted" : "k" + std::to_string(i), "v" + std::to_string(i)});
    }
    // Two stale records behind the count, as a store shrunk by deletions of its last records leaves them.
    std::vector<PoolRecordImage> stored = records;
    stored.push_back({"k200", "stale"});
    stored.push_back({"k201", "stale"});
    // 200 slots less 3 free ones leave 197 live records. The scan reaches that number at k199, so
    // k200 and k201 are in the file but cannot be found.
    WritePoolStore(kVg, Image(stored, 197));
    EXPECT_EQ(Get("k199"), "v199");
    EXPECT_EQ(Get("k65"), "v65");
    EXPECT_EQ(Get("k200"), "<0>");
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    ASSERT_EQ(ZUVOSpacePoolMetaEnum(kVg, &hash), 0);
    EXPECT_EQ(hash->nItems, 197);
    ZUVLCSzHashFree(hash);

    {
        Opened o;
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(o.ops.Set(&o.handle, "k150", "new150"), 1);
    }
    {
        Opened o;
        // This lowers the count to 196 and makes k198 the last live record. Slot 199 is now behind
        // the last live record, like the stale ones that follow it.
        EXPECT_EQ(o.ops.Delete(&o.handle, "k199"), 1);
    }
    // The first three keys fill slots 63, 64 and 130. With those live again the count is 199 and
    // k198 is still the last live record, so "d" goes to slot 199 and "e" to slot 200.
    for (const char *k : {"a", "b", "c", "d", "e"}) {
        Opened o;
        ASSERT_EQ(o.ops.Add(&o.handle, k, "x"), 0);
    }
    records[150].value = "new150";
    records[199].key = "@deleted";
    records[63] = {"a", "x"};
    records[64] = {"b", "x"};
    records[130] = {"c", "x"};
    records[199] = {"d", "x"};
    // After the last live record: over the first record behind the count.
    std::vector<PoolRecordImage> expected = records;
    expected.push_back({"e", "x"});
    expected.push_back({"k201", "stale"});
    // The count is 196 after the deletion plus 5 additions, which makes 201. Only k201 remains as
    // a stale record behind it.
    EXPECT_EQ(Store(), EncodePoolStore(Image(expected, 201)));
}

TEST(PoolMetaOps, ChangesAreByteExactAndDuplicatesChangeNothing)
{
    PoolStoreImage start = Image({{"iscsi_0", "iqn.t0"}, {"iscsi_1", "iqn.t1"}});
    WritePoolStore(kVg, start);
    {
        Opened o;
        ZUVLCErrSet(0);
        // Add looks for the key before it writes. A duplicate is refused with its own error code,
        // and the stored value stays as it was even though the new one differs.
        EXPECT_EQ(o.ops.Add(&o.handle, "iscsi_1", "other"), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVO_POOL_META_ERR_EXISTS);
    }
    EXPECT_EQ(Store(), EncodePoolStore(start));
    {
        Opened o;
        EXPECT_EQ(o.ops.Set(&o.handle, "iscsi_1", "iqn.new"), 1);
    }
    {
        Opened o;
        // Set changes existing records only: it returns 1 when it changed one and 0 when the key
        // is absent, without adding it.
        EXPECT_EQ(o.ops.Set(&o.handle, "iscsi_9", "x"), 0);
    }
    EXPECT_EQ(Store(), EncodePoolStore(Image({{"iscsi_0", "iqn.t0"}, {"iscsi_1", "iqn.new"}})));

    // Delete frees the key field only and lowers the count.
    EXPECT_EQ(ZUVOSpacePoolMetaDelete(kVg, "iscsi_0"), 0);
    EXPECT_EQ(Store(), EncodePoolStore(Image({{"@deleted", "iqn.t0"}, {"iscsi_1", "iqn.new"}})));
    std::string before = Store();
    // Deleting a missing key is no error. The operator tells the cases apart, 1 for removed and 0
    // for not found, but the wrapper returns 0 for both, so its callers cannot learn whether a
    // record was there.
    EXPECT_EQ(ZUVOSpacePoolMetaDelete(kVg, "iscsi_0"), 0);
    {
        Opened o;
        EXPECT_EQ(o.ops.Delete(&o.handle, "iscsi_0"), 0);
    }
    EXPECT_EQ(Store(), before);
}

TEST(PoolMetaOps, OverlongTextIsRefusedNotCut)
{
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}}));
    std::string before = Store();
    // A field has 1024 bytes including the NUL, so 1024 characters are one too many and 1023 are
    // the longest text that fits.
    std::string longText(1024, 'k');
    std::string longest(1023, 'k');
    Opened o;
    ZUVLCErrSet(0);
    EXPECT_EQ(o.ops.Add(&o.handle, longText.c_str(), "v"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    // The key exists, so the refusal comes from the length of the value and not from a failed
    // lookup.
    EXPECT_EQ(o.ops.Set(&o.handle, "iscsi_0", longText.c_str()), -1);
    EXPECT_EQ(Store(), before);
    // 1023 characters fit with their NUL.
    EXPECT_EQ(o.ops.Add(&o.handle, longest.c_str(), longest.c_str()), 0);
    char small[8];
    EXPECT_EQ(ZUVOSpacePoolMetaGet(kVg, nullptr, small, sizeof small), -1);
    POOL_META_QUERY q{const_cast<char *>("iscsi_0"), nullptr};
    EXPECT_EQ(ZUVOSpacePoolMetaGet(kVg, &q, small, 0), -1);
}

TEST(PoolMetaScan, DamagedRecordsAreReadErrors)
{
    std::string noNul = EncodePoolStore(Image({{"iscsi_0", "iqn.t0"}}));
    // The value field starts after the 72-byte header and the 1024-byte key. Filling it to the end
    // of the file leaves no terminator within the field.
    std::fill(noNul.begin() + 72 + 1024, noNul.end(), 'x'); // a value without its NUL
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"count beyond the records", EncodePoolStore(Image({{"iscsi_0", "iqn.t0"}}, 2))},
        {"record cut short", EncodePoolStore(Image({{"iscsi_0", "iqn.t0"}})).substr(0, 72 + 1500)},
        {"field without NUL", noNul},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearSyslog();
        WriteFile(PoolStorePath(kVg), c.bytes);
        // An absent key makes the scan run into the damage. The answer has to be an error, because
        // "not found" would claim that the whole store had been read.
        EXPECT_EQ(Get("iscsi_9"), "<-1>");
        EXPECT_TRUE(SyslogContains("failed to read meta from /dev/vg1/zuvo_vg_reserved_area "));
        EXPECT_TRUE(SyslogContains("Failed to get meta: /dev/vg1 (key: iscsi_9)"));
        Opened o;
        // Add must rule out a duplicate and find a slot first, so it needs the same full scan.
        // When that fails nothing is written, which the byte comparison below confirms.
        EXPECT_EQ(o.ops.Add(&o.handle, "new", "v"), -1);
        EXPECT_EQ(ReadFile(PoolStorePath(kVg)), c.bytes);
    }
}

// A rebuild reads a store once: inside a scope every lookup gives what it gives without one (found, not
// found, a buffer too small, a text too long for a field, no query at all), from a copy taken at the first.
TEST(PoolMetaScope, LookupsOfARebuildAnswerFromOneReadingOfTheStore)
{
    const std::string overlong(1024, 'k');
    struct Query {
        const char *key;
        const char *value;
        int cbBuf;
    } queries[] = {
        {"iscsi_0", nullptr, 1024}, {"iscsi_2", nullptr, 1024},        {"iscsi_9", nullptr, 1024},
        {nullptr, "iqn.t2", 1024},  {nullptr, "iqn.dup", 1024},        {nullptr, "iqn.none", 1024},
        {"iscsi_0", nullptr, 6},    {overlong.c_str(), nullptr, 1024}, {nullptr, nullptr, 1024},
        {nullptr, "iqn.t1", 1024},
    };
    // Runs the queries in a fixed order and records return code, buffer and error code for each.
    // The error is cleared once, before the loop, so one query's code can carry over to the next;
    // both runs must therefore use the same order to compare equal.
    auto answers = [&] {
        ZUVLCErrSet(0);
        std::vector<std::string> out;
        for (const Query &q : queries) {
            char buf[1024] = "untouched";
            POOL_META_QUERY query{const_cast<char *>(q.key), const_cast<char *>(q.value)};
            const int rc = ZUVOSpacePoolMetaGet(kVg, &query, buf, q.cbBuf);
            out.push_back(std::to_string(rc) + " " + buf + " " + std::to_string(ZUVLCErrGet()));
        }
        return out;
    };
    // The live records are iscsi_0, iscsi_2, iscsi_3 and iscsi_4, which makes the count of 4. The
    // freed slot still holds "iqn.t1", and looking for that value must find nothing.
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"},
                               {ZUVO_POOL_META_DELETED_KEY, "iqn.t1"},
                               {"iscsi_2", "iqn.t2"},
                               {"iscsi_3", "iqn.dup"},
                               {"iscsi_4", "iqn.dup"}},
                              4));
    const std::vector<std::string> plain = answers();
    // Listed in the order of the queries. "iqn.dup" is stored twice and the first record, iscsi_3,
    // wins. These prefixes anchor the plain answers, so the later comparison cannot pass on two
    // equally wrong runs.
    const char *starts[] = {"1 iqn.t0 ", "1 iqn.t2 ", "0 ", "1 iscsi_2 ", "1 iscsi_3 ", "0 ", "-1 ", "-1 ", "0 ", "0 "};
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].rfind(starts[i], 0), 0u) << plain[i];
    }
    {
        zuvo::storage::detail::PoolMetaScope rebuild;
        EXPECT_EQ(answers(), plain);
        // Written behind the rebuild's back: the rebuild goes on with what it read.
        WritePoolStore(kVg, Image({{"iscsi_0", "iqn.other"}}));
        EXPECT_EQ(answers(), plain);
        // Its own change is seen, and takes no lock the copy would still hold.
        WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}, {"iscsi_2", "iqn.t2"}}));
        // The delete has to work on the file as it is now and make later lookups drop the old
        // copy. Otherwise iscsi_2 would still be answered from the first reading.
        ASSERT_EQ(ZUVOSpacePoolMetaDelete(kVg, "iscsi_2"), 0);
        EXPECT_EQ(Get("iscsi_2"), "<0>");
        EXPECT_EQ(Get("iscsi_0"), "iqn.t0");
    }
    // The scope has ended, so the next lookup must read the file again and see the new value.
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.other"}}));
    EXPECT_EQ(Get("iscsi_0"), "iqn.other");

    // A store that cannot be read whole answers inside a rebuild as it does outside, logs included.
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}}, 2));
    zuvo::storage::detail::PoolMetaScope rebuild;
    // The header promises two records and the file has one. iscsi_0 is met before the end of the
    // file and is found, while iscsi_9 needs the missing record. The second round checks that a
    // failed reading is not remembered as an empty or complete store.
    for (int i = 0; i < 2; ++i) {
        ClearSyslog();
        EXPECT_EQ(Get("iscsi_0"), "iqn.t0");
        EXPECT_EQ(Get("iscsi_9"), "<-1>");
        EXPECT_TRUE(SyslogContains("Failed to get meta: /dev/vg1 (key: iscsi_9)"));
    }
}

TEST(PoolMetaOps, FailedHeaderRewriteKeepsTheRecordAndTheOldCount)
{
    if (UnderEmulator())
        GTEST_SKIP() << "qemu-user refuses the seccomp filter that fails the chosen write";
    // The magic is the only 64-byte write of an operator: failing it fails the header rewrite alone.
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}}));
    int rc = RunWithFailingWrites(64, [] {
        Opened o;
        // The checks are returned as 0 or 1 and asserted by the caller. The count in the handle
        // must also stay at 1 when the header was not written.
        return o.ops.Add(&o.handle, "iscsi_1", "iqn.t1") == -1 && o.handle.count == 1 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    // The record is written before the header, so a failure between the two leaves iscsi_1 behind
    // the old count, where scans do not see it.
    EXPECT_EQ(Store(), EncodePoolStore(Image({{"iscsi_0", "iqn.t0"}, {"iscsi_1", "iqn.t1"}}, 1)));
    EXPECT_TRUE(SyslogContains("failed to write magic (QUINTARA_POOL_META_SUPER_BLOCK)"));
    EXPECT_TRUE(SyslogContains("failed to set meta header"));

    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}}));
    rc = RunWithFailingWrites(64, [] { return ZUVOSpacePoolMetaDelete(kVg, "iscsi_0") == -1 ? 0 : 1; });
    EXPECT_EQ(rc, 0);
    // Delete has the same order: the key is already freed when the header write fails, so the
    // count still says 1 although no live record is left.
    EXPECT_EQ(Store(), EncodePoolStore(Image({{"@deleted", "iqn.t0"}}, 1)));

    // A record that cannot be written leaves the header as it was.
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}}));
    std::string before = Store();
    // The store is 72 + 2048 = 2120 bytes long, so the limit leaves room for 100 bytes of the new
    // 2048-byte record. Part of it may reach the file, which is why only the old length is
    // compared afterwards.
    rc = RunWithFileSizeLimit(before.size() + 100, [] {
        Opened o;
        return o.ops.Add(&o.handle, "iscsi_1", "iqn.t1") == -1 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Store().substr(0, before.size()), before);
    EXPECT_TRUE(SyslogContains("failed to write meta (iscsi_1,iqn.t1)"));
}

TEST(PoolMetaOps, ConcurrentWritersLoseNoRecord)
{
    WritePoolStore(kVg, Image({}));
    constexpr int kWriters = 3;
    constexpr int kEach = 15;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kEach; ++i) {
                // Each addition opens and closes the store anew. The slot depends on the count
                // read at open, so two writers working from the same count would overwrite each
                // other; open to close has to act as one exclusive step.
                Opened o;
                std::string key = "k" + std::to_string(w) + "_" + std::to_string(i);
                failed += o.rc != 0 || o.ops.Add(&o.handle, key.c_str(), "v") != 0;
            }
            // The exit status carries the number of failures, at most 15. Leaving through _exit
            // keeps the child from running the test program's exit handlers and flushing output
            // buffered before the fork.
            _exit(failed);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Opened o(O_RDONLY);
    // Three writers with 15 records each give 45. The count alone would not reveal an overwritten
    // record, so each key is looked up as well.
    EXPECT_EQ(o.handle.count, static_cast<uint32_t>(kWriters * kEach));
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    ASSERT_EQ(o.ops.Enum(&o.handle, &hash), 0);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEach; ++i) {
            std::string key = "k" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_NE(ZUVLCSzHashGetValue(hash, key.c_str()), nullptr) << key;
        }
    }
    ZUVLCSzHashFree(hash);
}

TEST(PoolLVName, ParsesNamesToReferences)
{
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}}));
    ZUVO_BLOCK block{};
    block.spaceType = 2;
    std::snprintf(block.szReference, sizeof block.szReference, "iqn.lv");
    struct Case {
        const char *name;
        ZUVO_BLOCK *block;
        int rc;
        const char *out;
        int kind;
    } cases[] = {
        {"volume_12", nullptr, 0, "/volume12", 1}, {"iscsi_0", nullptr, 0, "iqn.t0", 2},
        {"iscsi_7", nullptr, -1, "", 2},           {"lv", &block, 0, "iqn.lv", 2},
        {"lv", nullptr, -1, "untouched", -5},      {"zuvo_vg_reserved_area", nullptr, 0, "untouched", -5},
        {"swap", nullptr, -1, "untouched", -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char buf[128] = "untouched";
        int kind = -5;
        POOL_LV_NAME_PARSE p{c.block, c.name, kVg};
        EXPECT_EQ(ZUVOSpacePoolLVNameParse(&p, buf, sizeof buf, &kind), c.rc);
        EXPECT_STREQ(buf, c.out);
        EXPECT_EQ(kind, c.kind);
    }
    EXPECT_TRUE(SyslogContains("failed to get pool meta from '/dev/vg1', key: 'iscsi_7'"));
    EXPECT_TRUE(SyslogContains("Unknown lv name 'swap'"));
    // A volume name needs no store at all.
    RemoveTree(PoolStorePath(kVg));
    char buf[128];
    int kind = 0;
    POOL_LV_NAME_PARSE p{nullptr, "volume_3", kVg};
    EXPECT_EQ(ZUVOSpacePoolLVNameParse(&p, buf, sizeof buf, &kind), 0);
    EXPECT_STREQ(buf, "/volume3");
}

TEST(PoolLVName, NamesForReferences)
{
    SetPortMaps(0, 0, 0xf);
    SetRaidSupport(true);
    AddRaid(MdArray(2, "raid1", 2, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}}));
    InstallLvmTools();
    // Volumes iscsi_0 to iscsi_2 exist, but the store below knows iscsi_1 only. The sizes agree
    // with the mapping file: 1 << 30 is its total_size of 1073741824, and 1 << 22 its pe_size of
    // 4194304.
    AddPool("vg1", {{"/dev/md2", 1ull << 30}},
            {{"zuvo_vg_reserved_area", 1 << 20}, {"iscsi_0", 1 << 22}, {"iscsi_1", 1 << 22}, {"iscsi_2", 1 << 22}});
    WritePoolStore(kVg, Image({{"iscsi_1", "iqn.t1"}}));
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
              "<space path=\"/dev/vg1\" reference=\"@storage_pool\" ><device><lvm path=\"/dev/vg1\" "
              "uuid=\"uuid-of-vg1\" designed_pv_counts=\"1\" status=\"normal\" total_size=\"1073741824\" "
              "free_size=\"0\" pe_size=\"4194304\"><raids><raid path=\"/dev/md2\" uuid=\"uuid-of-md2\" "
              "level=\"raid1\" version=\"1.2\"></raid></raids></lvm></device><reference><volumes></volumes>"
              "<iscsitrgs><iscsitrg path=\"iqn.t0\" dev_path=\"/dev/vg1/iscsi_0\"></iscsitrg>"
              "<iscsitrg path=\"iqn.t1\" dev_path=\"/dev/vg1/iscsi_1\"></iscsitrg>"
              "<iscsitrg path=\"iqn.t2\" dev_path=\"/dev/vg1/iscsi_2\"></iscsitrg></iscsitrgs></reference>"
              "</space>\n</spaces>\n");
    struct Case {
        const char *ref;
        const char *vg;
        const char *def;
        int rc;
        const char *out;
    } cases[] = {
        {"/volume3", nullptr, nullptr, 0, "volume_3"}, {"lv", nullptr, nullptr, 0, "lv"},
        {"iqn.t1", kVg, "iscsi_9", 0, "iscsi_1"}, // the store's key wins over the default
        {"iqn.new", kVg, "iscsi_9", 0, "iscsi_9"},     {"iqn.new", kVg, "", 0, "iscsi_3"},
        {"iqn.new", nullptr, nullptr, -1, ""},         {"iqn.new", "/dev/vg7", nullptr, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ref) + " " + (c.vg ? c.vg : "-"));
        char buf[128] = "";
        POOL_LV_NAME_GET g{c.ref, c.vg, c.def};
        EXPECT_EQ(ZUVOSpacePoolLVNameGet(&g, buf, sizeof buf), c.rc);
        if (c.rc == 0) {
            EXPECT_STREQ(buf, c.out);
        }
    }
    EXPECT_TRUE(SyslogContains("failed to get new lv name for /dev/vg7"));
}

// A pool with an iSCSI volume and its record.
void PoolWithISCSI()
{
    InstallLvmTools();
    AddPool("vg1", {{"/dev/md2", 1ull << 30}}, {{"zuvo_vg_reserved_area", 1 << 20}, {"iscsi_0", 1 << 22}});
    // The second record has no volume behind it. It shows that a delete frees the record of the
    // named volume and leaves its neighbour alone.
    WritePoolStore(kVg, Image({{"iscsi_0", "iqn.t0"}, {"iscsi_1", "iqn.t1"}}));
}

TEST(PoolLVDelete, RemovesTheVolumeAndItsRecord)
{
    PoolWithISCSI();
    EXPECT_EQ(ZUVOSpacePoolLVDelete(kVg, "/dev/vg1/iscsi_0"), 0);
    EXPECT_EQ(LvmListing({"lvs", "--noheading", "-o", "lv_name"}).find("iscsi_0"), std::string::npos);
    EXPECT_EQ(Store(), EncodePoolStore(Image({{"@deleted", "iqn.t0"}, {"iscsi_1", "iqn.t1"}})));
    // When lvremove succeeds, the device nodes are not removed by force; dmsetup is the fallback
    // for a failed removal.
    EXPECT_TRUE(ToolCalls("/sbin/dmsetup").empty());
}

// The nodes go by force, but LVM still holds the volume and would bring it back at the next activation: the
// removal is reported failed and the record stays with the volume.
TEST(PoolLVDelete, NodesClearedByForceLeaveTheVolumeAndItsRecord)
{
    PoolWithISCSI();
    FailLvmTool("lvremove");
    std::string before = Store();
    EXPECT_EQ(ZUVOSpacePoolLVDelete(kVg, "iscsi_0"), -1);
    EXPECT_TRUE(SyslogContains("failed to remove lv 'iscsi_0' of space: /dev/vg1"));
    auto calls = ToolCalls("/sbin/dmsetup");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"remove", "/dev/mapper/vg1-iscsi_0"}));
    EXPECT_FALSE(Exists("/dev/vg1/iscsi_0"));
    EXPECT_FALSE(Exists("/dev/mapper/vg1-iscsi_0"));
    EXPECT_TRUE(Exists("/dev/vg1/zuvo_vg_reserved_area"));
    // LVM's metadata still holds it, though no node shows it now.
    EXPECT_NE(LvmListing({"vgs", "--noheading", kVg, "-o", "lv_name"}).find("iscsi_0"), std::string::npos);
    // The record must outlive the failed removal, since it is what ties iscsi_0 to its reference
    // should the volume come back.
    EXPECT_EQ(Store(), before);

    // With the tools working again the volume goes, and its record with it.
    RemoveTree("/.standin/lvm/fail");
    EXPECT_EQ(ZUVOSpacePoolLVDelete(kVg, "iscsi_0"), 0);
    EXPECT_EQ(LvmListing({"vgs", "--noheading", kVg, "-o", "lv_name"}).find("iscsi_0"), std::string::npos);
    EXPECT_EQ(Store(), EncodePoolStore(Image({{"@deleted", "iqn.t0"}, {"iscsi_1", "iqn.t1"}})));
}

TEST(PoolLVDelete, KeepsTheRecordOfAVolumeStillThere)
{
    PoolWithISCSI();
    FailLvmTool("lvremove");
    // With dmsetup failing too, the fallback cannot clear the nodes, so the volume stays visible
    // and its record has to stay with it.
    FailLvmTool("dmsetup");
    std::string before = Store();
    EXPECT_EQ(ZUVOSpacePoolLVDelete(kVg, "iscsi_0"), -1);
    EXPECT_TRUE(Exists("/dev/mapper/vg1-iscsi_0"));
    EXPECT_EQ(Store(), before);
}

TEST(PoolLVDelete, RefusesNamesThatAreNoVolumeOfTheVG)
{
    PoolWithISCSI();
    std::string before = Store();
    // These cover a path with no name after the group, directory references, a shell separator, a
    // name a tool would read as an option, a blank and an empty name. The refusal must come before
    // a tool is started, so the log of lvremove calls has to be empty.
    for (const char *name : {"/dev/vg1/", "..", ".", "iscsi_0;reboot", "-rf", "a b", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ZUVOSpacePoolLVDelete(kVg, name), -1);
    }
    EXPECT_EQ(ZUVOSpacePoolLVDelete("/dev/../etc", "iscsi_0"), -1);
    EXPECT_EQ(ZUVOSpacePoolLVDelete(nullptr, "iscsi_0"), -1);
    EXPECT_TRUE(ToolCalls("/sbin/lvremove").empty());
    EXPECT_TRUE(Exists("/dev/vg1/iscsi_0"));
    EXPECT_EQ(Store(), before);
}

} // namespace
