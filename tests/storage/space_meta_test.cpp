/*
 * Checks how lists of SPACE_META entries are stored in the space meta file and found again.
 * Entries made by Meta are pushed onto a List, dumped to the file, compared with the expected
 * bytes and read back through ZUVOSpaceMetaEnum, ZUVOSpaceMetaGet or ZUVOSpaceMetaSearch. The
 * tests also fix what callers may rely on when something is missing: which calls leave the output
 * pointer alone, which error code is set, and that a failed dump keeps the old file.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_meta.h"

using namespace zuvo::test;

namespace {

// The library calls take no path, so this constant has to name the file they use by themselves.
constexpr char kFile[] = "/tmp/space/space_meta.status";

// Fills a new entry, cutting values that don't fit their fields. The caller owns it until it is
// pushed onto a list.
SPACE_META *Meta(const char *path, const char *desc, const char *reuse)
{
    SPACE_META *p = ZUVOSpaceMetaAlloc();
    snprintf(p->szPath, sizeof p->szPath, "%s", path);
    snprintf(p->szDesc, sizeof p->szDesc, "%s", desc);
    snprintf(p->szReuseSpaceId, sizeof p->szReuseSpaceId, "%s", reuse);
    return p;
}

// Frees the whole chain at the end of the scope, so an entry pushed onto it must not be freed
// separately.
struct List {
    SPACE_META *p = nullptr;
    ~List() { ZUVOSpaceMetaListFree(p); }
    // Turns each entry into "path|desc|reuse id" so that lists can be compared as vectors. Empty
    // fields stay visible, as in "/dev/vg1/volume_2||".
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (SPACE_META *m = p; m; m = m->pNext) {
            rows.push_back(std::string(m->szPath) + "|" + m->szDesc + "|" + m->szReuseSpaceId);
        }
        return rows;
    }
};

// Temporary copies of the meta file left beside it ("space_meta.status.XXXXXX").
std::vector<std::string> LeftoverCopies()
{
    std::vector<std::string> found;
    for (const std::string &name : ListDir("/tmp/space")) {
        // The dot at the end of the prefix keeps the meta file itself out of the result.
        if (name.rfind("space_meta.status.", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

List TwoEntries()
{
    List list;
    EXPECT_EQ(ZUVOSpaceMetaPush(&list.p, Meta("/volume1", "my data", "/dev/md3")), 0);
    EXPECT_EQ(ZUVOSpaceMetaPush(&list.p, Meta("/dev/vg1/volume_2", "", "")), 0);
    return list;
}

// The text of TwoEntries: empty values still get their key lines. It also serves as the old
// content that a failed dump must preserve.
constexpr char kTwoEntries[] = "[/volume1]\n"
                               "\t desc=\"my data\"\n"
                               "\t reuse_space_id=\"/dev/md3\"\n"
                               "[/dev/vg1/volume_2]\n"
                               "\t desc=\"\"\n"
                               "\t reuse_space_id=\"\"\n";

}  // namespace

TEST(SpaceMeta, TwoEntriesWrittenByteForByteAndReadBack)
{
    MakeDirs("/tmp/space");
    List list = TwoEntries();
    ASSERT_EQ(ZUVOSpaceMetaDump2File(list.p), 0);
    EXPECT_EQ(ReadFile(kFile), kTwoEntries);
    EXPECT_EQ(LeftoverCopies(), std::vector<std::string>{});

    List back;
    EXPECT_EQ(ZUVOSpaceMetaEnum(nullptr, &back.p), 2);
    EXPECT_EQ(back.Rows(), list.Rows());
    // Without an output pointer the call only counts.
    EXPECT_EQ(ZUVOSpaceMetaEnum(nullptr, nullptr), 2);

    // The fields are path, reuse id and description, in that order; a null field matches anything.
    SPACE_META_FILTER byReuse = {nullptr, "/dev/md3", nullptr};
    List one;
    EXPECT_EQ(ZUVOSpaceMetaEnum(&byReuse, &one.p), 1);
    EXPECT_EQ(one.Rows(), std::vector<std::string>{"/volume1|my data|/dev/md3"});

    List got;
    EXPECT_EQ(ZUVOSpaceMetaGet("/dev/vg1/volume_2", &got.p), 0);
    EXPECT_EQ(got.Rows(), std::vector<std::string>{"/dev/vg1/volume_2||"});
    // Reset so that the code read below must come from this call.
    ZUVLCErrSet(0);
    // A marker that is never dereferenced. Finding it unchanged proves that a failed lookup
    // doesn't write to the output.
    SPACE_META *untouched = reinterpret_cast<SPACE_META *>(0x1);
    EXPECT_EQ(ZUVOSpaceMetaGet("/volume9", &untouched), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_SECTION_NOT_FOUND);
    EXPECT_EQ(untouched, reinterpret_cast<SPACE_META *>(0x1));
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSpaceMetaGet(nullptr, &untouched), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);

    // An empty list leaves an empty file.
    ASSERT_EQ(ZUVOSpaceMetaDump2File(nullptr), 0);
    EXPECT_EQ(ReadFile(kFile), "");
    List before;
    // The head starts out non-null so that the check can see it being replaced by null. The entry
    // still belongs to "before", which frees it.
    before.p = Meta("/x", "", "");
    SPACE_META *head = before.p;
    EXPECT_EQ(ZUVOSpaceMetaEnum(nullptr, &head), 0);  // the file exists: its (empty) list is stored
    EXPECT_EQ(head, nullptr);
}

// A missing file counts as zero entries, just as an empty one does, but here the head is not
// written. Callers have to initialise it themselves.
TEST(SpaceMeta, MissingFileLeavesTheHeadUntouched)
{
    SPACE_META *head = reinterpret_cast<SPACE_META *>(0x1);
    EXPECT_EQ(ZUVOSpaceMetaEnum(nullptr, &head), 0);
    EXPECT_EQ(head, reinterpret_cast<SPACE_META *>(0x1));
}

TEST(SpaceMeta, FiltersSkipSectionsWithoutTheKeyOrWithoutKeys)
{
    WriteFile(kFile, "[/volume1]\n"
                     "\t reuse_space_id=\"/dev/md2\"\n"
                     "[/volume2]\n"
                     "[/volume3]\n"
                     "\t desc=\"\"\n"
                     "[/volume4]\n"
                     "\t desc=\"" + std::string(600, 'd') + "\"\n"
                     "\t reuse_space_id=\"" + std::string(300, 'r') + "\"\n"
                     "[" + std::string(200, 'p') + "]\n"
                     "\t desc=\"long\"\n");
    List all;
    EXPECT_EQ(ZUVOSpaceMetaEnum(nullptr, &all.p), 4);  // /volume2 has no key line
    std::vector<std::string> rows = all.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "/volume1||/dev/md2");
    EXPECT_EQ(rows[1], "/volume3||");
    // Values are cut to fit their fields with a terminator: 600 characters become 511 and 300
    // become 127. The 200-character section name in the next row is cut to 127 too.
    EXPECT_EQ(rows[2], "/volume4|" + std::string(511, 'd') + "|" + std::string(127, 'r'));
    EXPECT_EQ(rows[3], std::string(127, 'p') + "|long|");

    SPACE_META_FILTER emptyDesc = {nullptr, nullptr, ""};
    List withDesc;
    EXPECT_EQ(ZUVOSpaceMetaEnum(&emptyDesc, &withDesc.p), 1);  // /volume1 has no "desc" at all
    EXPECT_EQ(withDesc.Rows(), std::vector<std::string>{"/volume3||"});

    SPACE_META_FILTER f = {"/volume3", nullptr, nullptr};
    SPACE_META *found = nullptr;
    EXPECT_EQ(ZUVOSpaceMetaSearch(&f, all.p, &found), 1);
    EXPECT_STREQ(found->szPath, "/volume3");
    // All given fields must match: the reuse id fits /volume1 but the description doesn't, so
    // nothing is found.
    f = {nullptr, "/dev/md2", "other"};
    EXPECT_EQ(ZUVOSpaceMetaSearch(&f, all.p, &found), 0);
    // Now /volume1 does match an empty description, although the same filter value skipped it when
    // reading the file. In memory a missing key and an empty value are both an empty string, so
    // only the file search can tell them apart.
    f = {nullptr, "/dev/md2", ""};
    EXPECT_EQ(ZUVOSpaceMetaSearch(&f, all.p, nullptr), 1);
    ZUVLCErrSet(0);
    // A null filter is an error here, whereas ZUVOSpaceMetaEnum takes it as "every entry".
    EXPECT_EQ(ZUVOSpaceMetaSearch(nullptr, all.p, &found), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(SpaceMeta, DescriptionCannotAddLinesAndQuotesRoundTrip)
{
    MakeDirs("/tmp/space");
    List list;
    // Written raw, the line breaks would let "[/volume7]" open a section of its own and the count
    // would be 3. Each CR or LF becomes one blank instead, so CR LF gives two, while the tab and
    // the quotes stay. The entry also keeps its real reuse id, /dev/md2.
    ZUVOSpaceMetaPush(&list.p, Meta("/volume1", "a\"b\"\n[/volume7]\r\n\t reuse_space_id=\"/dev/md9", "/dev/md2"));
    ZUVOSpaceMetaPush(&list.p, Meta("/volume2", "\"quoted\"", ""));
    ASSERT_EQ(ZUVOSpaceMetaDump2File(list.p), 0);
    List back;
    EXPECT_EQ(ZUVOSpaceMetaEnum(nullptr, &back.p), 2);
    EXPECT_EQ(back.Rows(),
              (std::vector<std::string>{"/volume1|a\"b\" [/volume7]  \t reuse_space_id=\"/dev/md9|/dev/md2",
                                        "/volume2|\"quoted\"|"}));
}

TEST(SpaceMeta, PushAndBadArguments)
{
    List list;
    SPACE_META *a = Meta("/a", "", "");
    SPACE_META *b = Meta("/b", "", "");
    a->pNext = b;
    EXPECT_EQ(ZUVOSpaceMetaPush(&list.p, a), 0);  // the empty list takes the chain
    SPACE_META *c = Meta("/c", "", "");
    // A non-empty list takes just the one entry and must overwrite this link. If it stayed, Rows
    // and the final free would follow it to an invalid address.
    c->pNext = reinterpret_cast<SPACE_META *>(0x1);
    EXPECT_EQ(ZUVOSpaceMetaPush(&list.p, c), 0);
    EXPECT_EQ(c->pNext, nullptr);
    EXPECT_EQ(list.Rows(), (std::vector<std::string>{"/a||", "/b||", "/c||"}));
    ZUVLCErrSet(0);
    // The entry is already in the list, so this failing call must leave it alone; the list frees
    // it later.
    EXPECT_EQ(ZUVOSpaceMetaPush(nullptr, a), -1);
    EXPECT_EQ(ZUVOSpaceMetaPush(&list.p, nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(SyslogContains("Bad parameters"));
    ZUVOSpaceMetaListFree(nullptr);
}

// The dump fails for lack of space, and the previous file must still be complete, with no
// temporary copy left next to it.
TEST(SpaceMeta, FullVolumeKeepsTheOldFile)
{
    MountFullVolume("/tmp/space", {{"space_meta.status", kTwoEntries}});
    List list;
    ZUVOSpaceMetaPush(&list.p, Meta("/volume1", std::string(500, 'x').c_str(), "/dev/md2"));
    EXPECT_EQ(ZUVOSpaceMetaDump2File(list.p), -1);
    EXPECT_EQ(ReadFile(kFile), kTwoEntries);
    EXPECT_EQ(LeftoverCopies(), std::vector<std::string>{});
    EXPECT_TRUE(SyslogContains("failed to write space meta file [/tmp/space/space_meta.status], errno="));
}
