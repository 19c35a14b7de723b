/*
 * Tests a string hash that lives in one memory block: a 20-byte header, 8 bytes for each slot,
 * then an area for the keys and values. Keys are placed by a fixed hash and probed forward, so the
 * tests can demand exact slot numbers. Setting a value takes the address of the caller's pointer,
 * because growth may replace the block. Removal leaves tombstones, which later lookups pass over.
 * Two helpers turn a hash into plain strings, one by listing its keys and one by writing it to a
 * memory stream.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

namespace {

using Keys = std::vector<std::string>;

// Returns the keys in slot order. The list's address is passed because pushing keys can replace
// the list block, and the strings are copied out before the list is freed.
Keys EnumKeys(const ZUVLSZHASH *pHash)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(0);
    EXPECT_GE(ZUVLCSzHashEnumKey(pHash, &pList), 0);
    Keys out;
    for (int i = 0; i < pList->nItem; ++i)
        out.emplace_back(ZUVLCSzListGet(pList, i));
    ZUVLCSzListFree(pList);
    return out;
}

// What Hash2File writes, captured in memory.
struct Written {
    int result;
    std::string text;
};

Written WriteHash(const char *section, const ZUVLSZHASH *pHash, const char *fmt)
{
    char *buf = nullptr;
    size_t cb = 0;
    FILE *fp = open_memstream(&buf, &cb);
    Written w;
    w.result = ZUVLCSzHash2File(fp, section, pHash, fmt);
    // open_memstream promises a valid buffer and size only after a flush or close, so the stream
    // is closed before buf is read. The buffer then belongs to this function, which frees it.
    std::fclose(fp);
    w.text.assign(buf, cb);
    std::free(buf);
    return w;
}

}  // namespace

TEST(SzHashAlloc, Starts31SlotsAndAtLeast512BytesOfStrings)
{
    const struct {
        int cb;
        int cbData;
    } cases[] = {{0, 512}, {-1, 512}, {INT_MIN, 512}, {512, 512}, {2000, 2000}};
    // A request below 512, even a negative one, is raised to 512, while 2000 is kept. The first
    // string goes at offset 20 + 8 x 31 = 268, right behind the slots.
    for (const auto &c : cases) {
        ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(c.cb);
        ASSERT_NE(pHash, nullptr);
        EXPECT_EQ(pHash->nBuckets, 31);
        EXPECT_EQ(pHash->cbData, c.cbData);
        EXPECT_EQ(pHash->cbFree, c.cbData);
        EXPECT_EQ(pHash->nItems, 0);
        EXPECT_EQ(pHash->offNext, 20u + 8 * 31);
        ZUVLCSzHashFree(pHash);
    }
    ZUVLCSzHashFree(nullptr);
}

// The home slot is the sum of the key's big-endian 32-bit groups modulo the slot count, on any processor.
TEST(SzHashSlots, KeysLandInTheirBigEndianHomeSlots)
{
    const struct {
        const char *key;
        int slot;
    } cases[] = {
        {"ab", 12},              // 0x61620000 % 31
        {"", 0},                 // the empty key hashes to 0
        {"abcd", 5},             // one whole group
        {"abcde", 9},            // a short last group is padded at its end
        {"\xff\xff\xff\xff\xff", 18},  // the sum wraps at 32 bits
        {"security", 20},
        {"realm", 4},
    };
    // For "abcde" the groups 0x61626364 and 0x65000000 leave 5 and 4 modulo 31, so the slot is 9.
    // For five 0xff bytes the sum wraps to 0xfeffffff, slot 18; without the wrap it would be 22. A
    // fresh hash for each key means no collision can move it from its home slot.
    for (const auto &c : cases) {
        ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
        EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, c.key, "v"), c.slot) << c.key;
        ZUVLCSzHashFree(pHash);
    }
}

TEST(SzHashSlots, KeysComeOutInSlotOrderWithCollisionsProbedForward)
{
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    // Insertion order differs from slot order, so the order expected below can only come from
    // walking the slots. "bc" has home 30, finds "ak" there and wraps to slot 0, which makes it
    // first in the listing.
    const struct {
        const char *key;
        int slot;
    } sets[] = {{"security", 20}, {"workgroup", 2}, {"a", 3}, {"realm", 4}, {"x", 29}, {"ab", 12},
                {"ak", 30},       {"bc", 0}};  // "a" collides with "workgroup", "bc" with "ak" and wraps
    for (const auto &s : sets)
        EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, s.key, (std::string("v-") + s.key).c_str()), s.slot) << s.key;
    EXPECT_EQ(pHash->nItems, 8);
    Keys order{"bc", "workgroup", "a", "realm", "ab", "security", "x", "ak"};
    EXPECT_EQ(EnumKeys(pHash), order);
    EXPECT_EQ(ZUVLCSzHashEnumKey(pHash, nullptr), 8);
    for (const auto &s : sets)
        EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, s.key), (std::string("v-") + s.key).c_str());
    EXPECT_EQ(ZUVLCSzHashGetValue(pHash, "absent"), nullptr);
    EXPECT_EQ(ZUVLCSzHashGetValue(pHash, "bt"), nullptr);  // home 2, probes past two live keys

    Written w = WriteHash("global", pHash, nullptr);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "[global]\nbc=v-bc\nworkgroup=v-workgroup\na=v-a\nrealm=v-realm\nab=v-ab\nsecurity=v-security\n"
                      "x=v-x\nak=v-ak\n");
    ZUVLCSzHashFree(pHash);
}

TEST(SzHashRemove, KeysBeyondATombstoneAreStillFoundAndTheHomeTombstoneIsNotReused)
{
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    // The home slot is 2 for "a" and "bt" and 30 for "ak" and "bc", so "bt" moves on to 3 and "bc"
    // wraps to 0.
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "a", "1"), 2);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "bt", "2"), 3);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "ak", "3"), 30);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "bc", "4"), 0);
    // Removal returns the old value, still readable afterwards, and leaves tombstones in slots 2
    // and 30. A lookup that stopped there would lose "bt" and "bc", whose probes start at those
    // slots.
    EXPECT_STREQ(ZUVLCSzHashRemoveKey(pHash, "a"), "1");
    EXPECT_STREQ(ZUVLCSzHashRemoveKey(pHash, "ak"), "3");
    EXPECT_EQ(pHash->nItems, 2);
    EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, "bt"), "2");
    EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, "bc"), "4");
    EXPECT_EQ(ZUVLCSzHashGetValue(pHash, "a"), nullptr);
    EXPECT_EQ(ZUVLCSzHashRemoveKey(pHash, "a"), nullptr);
    // "cl" and "a" both start at slot 2, which now holds a tombstone: they go to the first free slot after it.
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "cl", "5"), 4);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "a", "6"), 5);
    // "bt" is found again beyond the tombstone and replaced where it is.
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "bt", "7"), 3);
    EXPECT_EQ(EnumKeys(pHash), (Keys{"bc", "bt", "cl", "a"}));
    ZUVLCSzHashFree(pHash);
}

TEST(SzHashSet, ShorterValueIsWrittenOverTheOldOneAndALongerOneAppended)
{
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    int slot = ZUVLCSzHashSetValue(&pHash, "key", "long value");
    ASSERT_GE(slot, 0);
    int cbFree = pHash->cbFree;
    ZUVLSZHASH *before = pHash;
    char *old = ZUVLCSzHashGetValue(pHash, "key");
    // Five characters fit in the room of ten, so they are written in place: the value's address
    // and cbFree do not change, and the spare bytes are not given back.
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "key", "short"), slot);
    EXPECT_EQ(pHash, before);
    EXPECT_EQ(ZUVLCSzHashGetValue(pHash, "key"), old);
    EXPECT_EQ(pHash->cbFree, cbFree);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "key", "a longer value"), slot);
    EXPECT_NE(ZUVLCSzHashGetValue(pHash, "key"), old);
    EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, "key"), "a longer value");
    // The 14 characters and their terminator take 15 new bytes. The key is not stored again, and
    // the old value's room is not reclaimed.
    EXPECT_EQ(pHash->cbFree, cbFree - 15);
    EXPECT_EQ(pHash->nItems, 1);
    // A value taken from the hash itself survives the rebuild that storing it needs.
    std::string big(600, 'b');
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "big", big.c_str()), 0);
    // The value here and the key in the next call point into the hash's own string area, so the
    // source must stay readable until it has been copied.
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "copy", ZUVLCSzHashGetValue(pHash, "big")), 0);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, ZUVLCSzHashGetValue(pHash, "big"), "as key"), 0);
    EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, "copy"), big.c_str());
    EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, big.c_str()), "as key");
    ZUVLCSzHashFree(pHash);
}

TEST(SzHashSet, StringAreaGrowsByTheRuleOfTheFreeSlots)
{
    // Empty hash: the new area is cbNeed + cbData + 31 x cbNeed.
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    std::string value(600, 'v');
    // The need is 603 bytes: 2 for "b" and 601 for the value, terminators included. The empty hash
    // thus grows to 603 + 512 + 18693 = 19808 bytes.
    ASSERT_EQ(ZUVLCSzHashSetValue(&pHash, "b", value.c_str()), 18);  // 0x62000000 % 31
    EXPECT_EQ(pHash->nBuckets, 31);
    EXPECT_EQ(pHash->cbData, 603 + 512 + 31 * 603);
    EXPECT_EQ(pHash->cbFree, pHash->cbData - 603);
    ZUVLCSzHashFree(pHash);

    // One key present: g = cbData / nItems, times the 30 free slots.
    pHash = ZUVLCSzHashAlloc(0);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "a", "1"), 0);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "b", value.c_str()), 0);
    // The need is again 603, but g is 512 / 1, so the area becomes 603 + 512 + 15360 = 16475
    // bytes.
    EXPECT_EQ(pHash->cbData, 603 + 512 + 30 * 512);
    EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, "a"), "1");
    ZUVLCSzHashFree(pHash);
}

TEST(SzHashSet, SlotsGrowTo119AtThe25thKeyAndTo471AtThe91st)
{
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    auto key = [](int i) { return "key" + std::to_string(i); };
    for (int i = 0; i < 24; ++i)
        ASSERT_GE(ZUVLCSzHashSetValue(&pHash, key(i).c_str(), std::to_string(i).c_str()), 0);
    EXPECT_EQ(pHash->nBuckets, 31);
    ZUVLSZHASH *before = pHash;
    // The 25th key forces a new block with 119 slots. Home slots depend on the slot count, so the
    // keys have to be placed again; the last loop checks all 91 of them after both growths.
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, key(24).c_str(), "24"), 0);
    EXPECT_EQ(pHash->nBuckets, 119);
    EXPECT_NE(pHash, before);
    for (int i = 25; i < 90; ++i)
        ASSERT_GE(ZUVLCSzHashSetValue(&pHash, key(i).c_str(), std::to_string(i).c_str()), 0);
    EXPECT_EQ(pHash->nBuckets, 119);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, key(90).c_str(), "90"), 0);
    EXPECT_EQ(pHash->nBuckets, 471);
    EXPECT_EQ(pHash->nItems, 91);
    for (int i = 0; i <= 90; ++i)
        EXPECT_STREQ(ZUVLCSzHashGetValue(pHash, key(i).c_str()), std::to_string(i).c_str()) << i;
    ZUVLCSzHashFree(pHash);
}

TEST(SzHashRemoveAll, EmptiesTheHashAndReusesTheStringAreaFromItsStart)
{
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    ASSERT_EQ(ZUVLCSzHashSetValue(&pHash, "ab", "1"), 12);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "realm", "2"), 0);
    // Clearing gives back the whole string area, but it turns used slots into tombstones rather
    // than empty ones.
    ZUVLCSzHashRemoveAll(pHash);
    EXPECT_EQ(pHash->nItems, 0);
    EXPECT_EQ(pHash->cbFree, 512);
    EXPECT_EQ(ZUVLCSzHashGetValue(pHash, "ab"), nullptr);
    EXPECT_EQ(ZUVLCSzHashEnumKey(pHash, nullptr), 0);
    // The old home slot of "ab" is a tombstone now, so the key moves one slot on.
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "ab", "3"), 13);
    // The key is written at the start of the string area, offset 268, and its value follows after
    // the 3 bytes of "ab".
    EXPECT_EQ(ZUVLCSzHashGetValue(pHash, "ab"), reinterpret_cast<char *>(pHash) + 20 + 8 * 31 + 3);
    ZUVLCSzHashRemoveAll(nullptr);
    ZUVLCSzHashFree(pHash);
}

TEST(SzHashArguments, NullArgumentsFailWithoutACode)
{
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    ZUVLSZHASH *pNull = nullptr;
    // The code is zeroed first, so the check after these calls shows that none of the refusals set
    // it.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzHashSetValue(nullptr, "k", "v"), -1);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pNull, "k", "v"), -1);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, nullptr, "v"), -1);
    EXPECT_EQ(ZUVLCSzHashSetValue(&pHash, "k", nullptr), -1);
    EXPECT_EQ(ZUVLCSzHashGetValue(nullptr, "k"), nullptr);
    EXPECT_EQ(ZUVLCSzHashGetValue(pHash, nullptr), nullptr);
    EXPECT_EQ(ZUVLCSzHashRemoveKey(nullptr, "k"), nullptr);
    EXPECT_EQ(ZUVLCSzHashEnumKey(nullptr, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0);
    // An empty hash leaves even a missing list alone; a full one reports the failed push.
    ZUVLSZLIST *pNoList = nullptr;
    EXPECT_EQ(ZUVLCSzHashEnumKey(pHash, &pNoList), 0);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "k", "v"), 0);
    EXPECT_EQ(ZUVLCSzHashEnumKey(pHash, &pNoList), -1);
    ZUVLCSzHashFree(pHash);
}

TEST(SzHashBlock, IsPositionIndependent)
{
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "workgroup", "HOME"), 0);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "a", "x"), 0);
    // Header, slots and string area make up the whole block. Positions inside it are kept as
    // offsets, not addresses, so the copied bytes answer lookups after the original is freed.
    size_t cb = 20 + 8 * static_cast<size_t>(pHash->nBuckets) + static_cast<size_t>(pHash->cbData);
    std::vector<char> copy(reinterpret_cast<char *>(pHash), reinterpret_cast<char *>(pHash) + cb);
    ZUVLCSzHashFree(pHash);
    auto *pCopy = reinterpret_cast<ZUVLSZHASH *>(copy.data());
    EXPECT_STREQ(ZUVLCSzHashGetValue(pCopy, "workgroup"), "HOME");
    EXPECT_STREQ(ZUVLCSzHashGetValue(pCopy, "a"), "x");
}

namespace {
struct FormatCase {
    const char *name;
    const char *fmt;
    int result;
    const char *text;
    friend void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }
};
class SzHash2File : public testing::TestWithParam<FormatCase> {};
}  // namespace

TEST_P(SzHash2File, WritesKeyLinesOnlyWithASafeFormat)
{
    const auto &c = GetParam();
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    // The value holds %s and %n and must come out unchanged, since it is an argument to the format
    // and not part of it.
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "k", "v%s%n"), 0);
    ZUVLCErrSet(0);
    Written w = WriteHash("global", pHash, c.fmt);
    // A refused format writes nothing, not even the section header, and sets the bad parameter
    // code.
    EXPECT_EQ(w.result, c.result);
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(ZUVLCErrGet(), c.result == 0 ? 0 : ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCSzHashFree(pHash);
}

// The accepted formats have two %s, an equals sign and a final newline; %% is allowed and prints
// one percent sign. Other conversions are refused because only a key and a value are passed: %n
// would write to memory, and a third %s would read an argument that is not there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SzHash2File,
    testing::Values(FormatCase{"DefaultFormat", nullptr, 0, "[global]\nk=v%s%n\n"},
                    FormatCase{"QuotedValues", "%s=\"%s\"\n", 0, "[global]\nk=\"v%s%n\"\n"},
                    FormatCase{"IndentedWithBlanks", "\t%s = %s\n", 0, "[global]\n\tk = v%s%n\n"},
                    FormatCase{"PercentSign", "%s=%s ; 100%%\n", 0, "[global]\nk=v%s%n ; 100%\n"},
                    FormatCase{"NoEqualsSign", "%s %s\n", -1, ""}, FormatCase{"NoNewline", "%s=%s", -1, ""},
                    FormatCase{"WritesThroughN", "%s=%s%n\n", -1, ""},
                    FormatCase{"ReadsAThirdArgument", "%s=%s%s\n", -1, ""},
                    FormatCase{"OtherConversion", "%s=%s %d\n", -1, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SzHash2File, NullHashWritesTheHeaderAndAFailedWriteIsReported)
{
    EXPECT_EQ(WriteHash("global", nullptr, nullptr).text, "[global]\n");
    EXPECT_EQ(WriteHash(nullptr, nullptr, nullptr).text, "");

    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(0);
    ASSERT_GE(ZUVLCSzHashSetValue(&pHash, "k", "v"), 0);
    EXPECT_EQ(WriteHash(nullptr, pHash, nullptr).text, "k=v\n");
    // The file must exist for the read-only open to succeed. Writing to that stream then fails,
    // and ZUVLC_ERR_WRITE tells this from a bad argument.
    zuvo::test::WriteFile("/tmp/ro.conf", "");
    FILE *fp = std::fopen("/tmp/ro.conf", "r");
    ASSERT_NE(fp, nullptr);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVLCSzHash2File(fp, "global", pHash, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_WRITE);
    std::fclose(fp);
    EXPECT_EQ(ZUVLCSzHash2File(nullptr, "global", pHash, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCSzHashFree(pHash);
}
