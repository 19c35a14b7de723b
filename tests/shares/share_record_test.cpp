/*
 * Checks how a share record moves between three forms: a template whose strings the caller owns,
 * one block that holds header and strings, and a packed value with offsets in place of pointers. A
 * template goes through ZUVOShareAlloc, the block through ZUVOShareDBPack, and the value back
 * through the unpack calls into a new or reused block. Fixed byte images anchor the packed layout,
 * so that packing and unpacking cannot drift together unnoticed. The last tests cover the status
 * bits and the default flags.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "shares/share/share_internal.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/share.h"

using namespace zuvo::test;

namespace {

// Frees the record also when an ASSERT ends a test early. The unpack calls get the address of p:
// they fill it when it is null and can reuse a block it already holds. A holder must not be
// copied, since both copies would free the same block.
struct ShareHolder {
    ZUVOSHARE *p = nullptr;
    ~ShareHolder() { ZUVOShareFree(p); }
};

// The zeroed record leaves the other strings null and the other numbers 0. The strings are
// borrowed and must outlive the template.
ZUVOSHARE Template(const char *name, const char *path)
{
    ZUVOSHARE t{};
    t.szName = const_cast<char *>(name);
    t.szPath = const_cast<char *>(path);
    t.fType = ZUVO_SHARE_TYPE_READ_WRITE;
    t.fBrowseable = 1;
    return t;
}

// Counts from cbAlloc, the size of the whole block; cbSize is smaller once a long record's block
// is reused for a short one.
const char *Last(const ZUVOSHARE *p)
{
    return reinterpret_cast<const char *>(p) + p->cbAlloc - 1;
}

TEST(ShareAlloc, PacksTheStringsFromTheEndAndPointsEmptyOnesAtTheLastByte)
{
    ZUVOSHARE t = Template("data", "/volume1/data");
    t.szComment = const_cast<char *>("");
    t.szReadList = const_cast<char *>("alice,@users");
    t.flags = 0x40;
    t.lenEncKey = 32;
    ShareHolder s{ZUVOShareAlloc(&t)};
    ASSERT_NE(s.p, nullptr);
    const char *base = reinterpret_cast<const char *>(s.p);
    // With their NULs the name takes 4 + 1 bytes, the path 13 + 1 and the read list 12 + 1. The
    // empty comment and the two lists left null add nothing.
    EXPECT_EQ(s.p->cbAlloc, static_cast<int32_t>(sizeof(ZUVOSHARE) + 5 + 14 + 13));
    EXPECT_EQ(s.p->cbSize, s.p->cbAlloc);
    EXPECT_STREQ(s.p->szName, "data");
    EXPECT_EQ(s.p->szName + 4, Last(s.p)) << "the name ends at the last byte";
    // Behind the header the read list starts at 0, the path at 13 and the name at 27, whose NUL at
    // 31 is the block's last byte.
    EXPECT_EQ(s.p->szReadList, base + sizeof(ZUVOSHARE)) << "the read list lies right after the header";
    EXPECT_STREQ(s.p->szReadList, "alice,@users");
    EXPECT_STREQ(s.p->szPath, "/volume1/data");
    for (const char *empty : {s.p->szComment, s.p->szInvalidUsers, s.p->szWriteList}) {
        EXPECT_EQ(empty, Last(s.p));
        EXPECT_STREQ(empty, "");
    }
    EXPECT_EQ(s.p->flags, 0x40u);
    EXPECT_EQ(s.p->lenEncKey, 32);
    EXPECT_EQ(s.p->fType, 2);
}

struct RefusalCase {
    const char *label;
    const char *name;
    const char *path;
    int fType;
    int code;
    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.label; }
};

class ShareAllocRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ShareAllocRefusal, RecordsTheReason)
{
    const RefusalCase &c = GetParam();
    ZUVOSHARE t = Template(c.name, c.path);
    t.fType = c.fType;
    // Clears the error first, so that the code read below comes from this call and not from an
    // earlier one.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOShareAlloc(&t), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), c.code);
}

// The long name has 33 characters. With ".." the path ends in ".." too, and the code expected is
// still the one for a bad name. The relative path comes with a good name, so that its own code
// shows.
INSTANTIATE_TEST_SUITE_P(Table, ShareAllocRefusal,
                         ::testing::Values(RefusalCase{"NullName", nullptr, "/volume1/x", 2, 0x0D00},
                                           RefusalCase{"NullPath", "x", nullptr, 2, 0x0D00},
                                           RefusalCase{"NegativeType", "x", "/volume1/x", -1, 0x0D00},
                                           RefusalCase{"LongName", "abcdefghijklmnopqrstuvwxyz0123456", "/v/x", 2,
                                                       0x1200},
                                           RefusalCase{"DotDotName", "..", "/volume1/..", 2, 0x1200},
                                           RefusalCase{"RelativePath", "music", "music", 2, 0x9A00}));

TEST(ShareAlloc, RefusesANullTemplate)
{
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOShareAlloc(nullptr), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

// The value of a share "data" in "/volume1/data" with comment "c", as a 32-bit build stores it, in the
// machine's own order: word 0, six offsets counted from byte 4 (path 52, comment 66, name 68, empty strings 72),
// fType 2, fBrowseable 1, ftpFlags 4, flags 0x180, length 77, cbSize 73, lenEncKey 32, then the strings.
const std::vector<uint8_t> kGoldenLittle = {
    0,  0, 0, 0, 68,  0,   0,   0,   66,  0,   0,   0,   52,  0,   0,    0,   72,  0, 0,   0, 72,  0,   0,   0,   72, 0,
    0,  0, 2, 0, 0,   0,   1,   0,   0,   0,   4,   0,   0,   0,   0x80, 1,   0,   0, 77,  0, 0,   0,   73,  0,   0,  0,
    32, 0, 0, 0, '/', 'v', 'o', 'l', 'u', 'm', 'e', '1', '/', 'd', 'a',  't', 'a', 0, 'c', 0, 'd', 'a', 't', 'a', 0,
};
// The same words with their bytes reversed, while the strings keep their order: flags 0x180 is
// 0x80, 1, 0, 0 above and 0, 0, 1, 0x80 here. A change to one image needs the same change in the
// other.
const std::vector<uint8_t> kGoldenBig = {
    0, 0, 0, 0,  0,   0,   0,   68,  0,   0,   0,   66,  0,   0,   0,   52,  0,   0, 0,   72, 0,   0,   0,   72,  0, 0,
    0, 72, 0, 0, 0,   2,   0,   0,   0,   1,   0,   0,   0,   4,   0,   0,   1,   0x80, 0, 0,   0,   77,  0,   0,   0, 73,
    0, 0, 0, 32, '/', 'v', 'o', 'l', 'u', 'm', 'e', '1', '/', 'd', 'a', 't', 'a', 0, 'c', 0, 'd', 'a', 't', 'a', 0,
};
// Refers to one of the two vectors without a copy, and has to stand below them because they are
// initialised from top to bottom.
const std::vector<uint8_t> &kGolden = std::endian::native == std::endian::little ? kGoldenLittle : kGoldenBig;

// Describes the share in the images above; fType 2 and fBrowseable 1 come from Template. Its
// strings take 14 + 2 + 5 = 21 bytes, which after a packed header of 56 gives the length 77.
ZUVOSHARE GoldenTemplate()
{
    ZUVOSHARE t = Template("data", "/volume1/data");
    t.szComment = const_cast<char *>("c");
    t.ftpFlags = 4;
    t.flags = 0x180;
    t.lenEncKey = 32;
    return t;
}

TEST(ShareDBPack, WritesTheAppliancesImageByteForByte)
{
    ZUVOSHARE t = GoldenTemplate();
    ShareHolder s{ZUVOShareAlloc(&t)};
    ASSERT_NE(s.p, nullptr);
    auto *value = static_cast<uint8_t *>(ZUVOShareDBPack(s.p));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(value, value + kGolden.size()), kGolden);
    ZUVOShareFree(value);
}

// A template is packed straight into its value, without the record between them, byte for byte as the
// record ZUVOShareAlloc makes of it packs: strings absent, empty or long, in any mix, every header word set,
// and a record handed in as its own template.
TEST(ShareDBPack, ATemplatePacksAsTheRecordMadeOfIt)
{
    // The templates keep pointers into this string, so it must live until the loop is over.
    const std::string longList(700, 'u');
    std::vector<ZUVOSHARE> templates = {Template("n", "/"), GoldenTemplate()};
    ZUVOSHARE full = Template("music", "/volume2/music");
    full.szComment = const_cast<char *>("Music of the office");
    full.szInvalidUsers = const_cast<char *>("guest");
    full.szWriteList = const_cast<char *>(longList.c_str());
    full.szReadList = const_cast<char *>("alice,@users");
    full.fType = ZUVO_SHARE_TYPE_NONE;
    full.fBrowseable = 0;
    full.ftpFlags = 7;
    full.flags = 0x80000123u;
    full.lenEncKey = 16;
    templates.push_back(full);
    ZUVOSHARE mixed = full;
    mixed.szComment = const_cast<char *>("");
    mixed.szInvalidUsers = nullptr;
    mixed.szReadList = const_cast<char *>("");
    templates.push_back(mixed);
    // The list gets a shallow copy of this record, whose string pointers lead into the record's
    // own block; the holder keeps that block alive through the loop.
    ShareHolder record{ZUVOShareAlloc(&full)};
    ASSERT_NE(record.p, nullptr);
    templates.push_back(*record.p);
    for (size_t i = 0; i < templates.size(); ++i) {
        ShareHolder made{ZUVOShareAlloc(&templates[i])};
        ASSERT_NE(made.p, nullptr) << i;
        auto *value = static_cast<uint8_t *>(ZUVOShareDBPack(made.p));
        ASSERT_NE(value, nullptr) << i;
        uint32_t cb = 0;
        std::memcpy(&cb, value + 44, sizeof cb);
        const std::vector<uint8_t> expected(value, value + cb);
        ZUVOShareFree(value);
        // Starts with bytes in it, so that appending to the vector instead of replacing its
        // content would fail the comparison.
        std::vector<unsigned char> packed = {1, 2, 3};
        ASSERT_TRUE(zuvo::shares::share::PackTemplate(templates[i], packed)) << i;
        EXPECT_EQ(packed, expected) << i;
    }
}

TEST(ShareDBUnPack, ReadsTheAppliancesImageIntoThisHostsRecord)
{
    ShareHolder s;
    ASSERT_EQ(ZUVOShareDBUnPackEx(kGolden.data(), kGolden.size(), &s.p), 0);
    EXPECT_STREQ(s.p->szName, "data");
    EXPECT_STREQ(s.p->szComment, "c");
    EXPECT_STREQ(s.p->szPath, "/volume1/data");
    EXPECT_STREQ(s.p->szWriteList, "");
    EXPECT_EQ(s.p->szWriteList, Last(s.p));
    EXPECT_EQ(s.p->fType, 2);
    EXPECT_EQ(s.p->fBrowseable, 1);
    EXPECT_EQ(s.p->ftpFlags, 4);
    EXPECT_EQ(s.p->flags, 0x180u);
    EXPECT_EQ(s.p->lenEncKey, 32);
    // The value itself says 73, which is 52 + 21; the record counts this host's header instead,
    // plus the same 21 bytes of strings.
    EXPECT_EQ(s.p->cbSize, static_cast<int32_t>(sizeof(ZUVOSHARE) + 21));
    EXPECT_EQ(s.p->cbAlloc, s.p->cbSize);
}

TEST(ShareDBUnPack, RoundTripsAndReusesTheCallersBlock)
{
    ZUVOSHARE t = Template("A longer share name", "/volume2/A longer share name");
    t.szComment = const_cast<char *>("System default shared folder");
    t.szInvalidUsers = const_cast<char *>("bob");
    t.szWriteList = const_cast<char *>("admin,@administrators");
    t.szReadList = const_cast<char *>("guest");
    t.fType = 4;
    t.ftpFlags = 7;
    t.flags = 0x7FF;
    t.lenEncKey = 16;
    ShareHolder big{ZUVOShareAlloc(&t)};
    ASSERT_NE(big.p, nullptr);
    void *bigValue = ZUVOShareDBPack(big.p);
    ASSERT_NE(bigValue, nullptr);

    ShareHolder out;
    // This call is given no size, so the length word inside the value is all it has to go by.
    ASSERT_EQ(ZUVOShareDBUnPack(bigValue, &out.p), 0);
    ZUVOShareFree(bigValue);
    for (auto field : {&ZUVOSHARE::szName, &ZUVOSHARE::szComment, &ZUVOSHARE::szPath, &ZUVOSHARE::szInvalidUsers,
                       &ZUVOSHARE::szWriteList, &ZUVOSHARE::szReadList})
        EXPECT_STREQ(out.p->*field, big.p->*field);
    for (auto field :
         {&ZUVOSHARE::fType, &ZUVOSHARE::fBrowseable, &ZUVOSHARE::ftpFlags, &ZUVOSHARE::cbSize, &ZUVOSHARE::lenEncKey})
        EXPECT_EQ(out.p->*field, big.p->*field);
    EXPECT_EQ(out.p->flags, big.p->flags);

    // A shorter value keeps the block, and the record keeps the block's size.
    const ZUVOSHARE *block = out.p;
    // The long strings take 20 + 29 + 29 + 4 + 22 + 6 = 110 bytes, far more than the 21 the next
    // value needs.
    const int32_t cbBlock = out.p->cbAlloc;
    ASSERT_EQ(ZUVOShareDBUnPackEx(kGolden.data(), kGolden.size(), &out.p), 0);
    EXPECT_EQ(out.p, block);
    EXPECT_EQ(out.p->cbAlloc, cbBlock);
    EXPECT_EQ(out.p->cbSize, static_cast<int32_t>(sizeof(ZUVOSHARE) + 21));
    EXPECT_STREQ(out.p->szName, "data");
    EXPECT_STREQ(out.p->szReadList, "");

    // A reused block packs and unpacks to the same record again.
    void *again = ZUVOShareDBPack(out.p);
    ASSERT_NE(again, nullptr);
    const auto *bytes = static_cast<const uint8_t *>(again);
    uint32_t length = 0;
    std::memcpy(&length, bytes + 44, 4);
    // 110 bytes of string room and the packed header of 56 give 166, although the strings in use
    // end at 77.
    EXPECT_EQ(length, static_cast<uint32_t>(cbBlock - sizeof(ZUVOSHARE) + 56)) << "the whole block is packed";
    // Bytes 77 to 165 must be zero and not what the longer strings left behind in the block.
    for (size_t i = 77; i < length; ++i)
        ASSERT_EQ(bytes[i], 0) << "past cbSize at " << i;
    ShareHolder third;
    ASSERT_EQ(ZUVOShareDBUnPack(again, &third.p), 0);
    ZUVOShareFree(again);
    EXPECT_STREQ(third.p->szName, "data");
    EXPECT_STREQ(third.p->szPath, "/volume1/data");
    EXPECT_EQ(third.p->cbSize, out.p->cbSize);
}

// Each row damages the golden value in one place. A row that only cuts the end writes 0 over word
// 0, which holds 0 already.
struct DamageCase {
    const char *label;
    size_t offset; // word to overwrite, or the byte for kByte
    uint32_t value;
    bool byte;
    size_t cut; // bytes cut from the end of the value handed over
    friend void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.label; }
};

class ShareDBUnPackDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ShareDBUnPackDamage, RefusesTheValueAndLeavesTheBlockAlone)
{
    const DamageCase &c = GetParam();
    std::vector<uint8_t> value = kGolden;
    if (c.byte)
        value[c.offset] = static_cast<uint8_t>(c.value);
    else
        std::memcpy(value.data() + c.offset, &c.value, 4);
    value.resize(value.size() - c.cut);

    ZUVOSHARE t = Template("kept", "/volume1/kept");
    // The caller's block holds a good record, so that a value refused only after its name was
    // written into the block would show below.
    ShareHolder s{ZUVOShareAlloc(&t)};
    ZUVOSHARE *before = s.p;
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOShareDBUnPackEx(value.data(), value.size(), &s.p), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x4000);
    EXPECT_EQ(s.p, before);
    EXPECT_STREQ(s.p->szName, "kept");
}

// The value has 77 bytes, 56 of them header. Length 78 is one too many and 56 leaves no byte for a
// string; size 74 would end at 4 + 74 = 78, and 52 right at the header's end. Offset 51 lands on
// byte 55, still in the header, and 73 on byte 77, one past the end. Byte 76 is the NUL that ends
// the name and the empty strings.
INSTANTIATE_TEST_SUITE_P(
    Table, ShareDBUnPackDamage,
    ::testing::Values(DamageCase{"LengthPastTheValue", 44, 78, false, 0},
                      DamageCase{"LengthHuge", 44, 0xFFFFFFF0u, false, 0},
                      DamageCase{"LengthBelowHeader", 44, 56, false, 0}, DamageCase{"Truncated", 0, 0, false, 10},
                      DamageCase{"TooShortForHeader", 0, 0, false, 40}, DamageCase{"SizePastLength", 48, 74, false, 0},
                      DamageCase{"SizeBelowHeader", 48, 52, false, 0}, DamageCase{"OffsetIntoHeader", 4, 51, false, 0},
                      DamageCase{"OffsetPastStrings", 24, 73, false, 0},
                      DamageCase{"OffsetHuge", 8, 0x80000000u, false, 0}, DamageCase{"NoFinalNul", 76, 'x', true, 0}));

TEST(ShareDBUnPack, RefusesMissingArguments)
{
    ShareHolder s;
    EXPECT_EQ(ZUVOShareDBUnPack(nullptr, &s.p), -1);
    EXPECT_EQ(ZUVOShareDBUnPack(kGolden.data(), nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(ZUVOShareDBPack(nullptr), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
}

struct StatusCase {
    uint32_t flags;
    int normal;
    int locked;
    const char *text;
};

TEST(ShareStatus, ReadsTheLowFourBits)
{
    // 3 counts as locked, while 7 has the same text and is neither normal nor locked. 8 is not
    // normal, so the fourth bit matters; cut to two bits it becomes 0, which is normal. 0x1F0 has
    // only higher bits set and reads as normal.
    const StatusCase cases[] = {
        {0, 1, 0, "normal"},      {3, 0, 1, "encrypt"},    {7, 0, 0, "encrypt"},
        {7 & 3, 0, 1, "encrypt"}, {2, 0, 0, "decrypt"},    {1, 0, 0, "other"},
        {8, 0, 0, "other"},       {8 & 3, 1, 0, "normal"}, {0x1F0, 1, 0, "normal"},
    };
    for (const StatusCase &c : cases) {
        // Starts as junk, so that the text compared below must come from the call.
        char text[16] = "junk";
        EXPECT_EQ(ShareStatusIsNormal(c.flags), c.normal) << c.flags;
        EXPECT_EQ(ShareStatusIsLocked(c.flags), c.locked) << c.flags;
        EXPECT_EQ(ShareStatusStrGet(c.flags, text, sizeof text), 0);
        EXPECT_STREQ(text, c.text) << c.flags;
    }
}

struct FlagCase {
    const char *label;
    bool usbVolume;
    bool web;
    const char *name;
    uint32_t flags;
    friend void PrintTo(const FlagCase &c, std::ostream *os) { *os << c.label; }
};

class ShareDefaultFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ShareDefaultFlag, FollowsTheModelAndTheName)
{
    const FlagCase &c = GetParam();
    // Both keys are written for each case, so that none depends on what another left behind.
    SetDefaultsKey("support_usb_volume", c.usbVolume ? "yes" : "no");
    SetDefaultsKey("supportweb", c.web ? "yes" : "no");
    EXPECT_EQ(ZUVOShareDefaultFlagGet(c.name), c.flags);
}

// The bits add up: USB volume support gives 0x80 and the name "Music" 0x20, together 0xA0. "PHOTO"
// shows that letter case does not matter, "photos" that the whole name must match. "web" gets 0x10
// only where supportweb is yes.
INSTANTIATE_TEST_SUITE_P(Table, ShareDefaultFlag,
                         ::testing::Values(FlagCase{"MusicOnUsbModel", true, false, "Music", 0xA0},
                                           FlagCase{"Homes", false, false, "homes", 0x20},
                                           FlagCase{"PhotoUpperCase", false, false, "PHOTO", 0x20},
                                           FlagCase{"WebService", false, true, "web", 0x10},
                                           FlagCase{"WebUnsupported", false, false, "web", 0},
                                           FlagCase{"Ordinary", true, true, "data", 0x80},
                                           FlagCase{"MediaPrefixOnly", false, false, "photos", 0}));

} // namespace
