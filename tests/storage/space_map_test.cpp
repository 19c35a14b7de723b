/*
 * Feeds hand-written XML maps to ZUVOSpaceMapFileParse and compares the SPACE_INFO records it
 * builds with the text they came from. Doc wraps space elements in a full document, Parsed writes
 * that document to a file, parses it and owns the resulting list until the test ends, and the
 * helpers turn the linked lists into vectors that can be compared at once. The tests go from
 * well-formed volumes and pools to damaged parts, where one piece is lost, and then to files
 * rejected as a whole.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvostorage/space.h"

using namespace zuvo::test;

namespace {

// The ending matters: the parser rejects the same path without ".xml", as WholeFileFailures
// checks.
constexpr char kMap[] = "/tmp/space/space_mapping.xml";

// The spaces argument goes inside the <spaces> root the parser insists on, so a failing case
// points at the space text and not at its wrapping.
std::string Doc(const std::string &spaces)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n";
}

// The records read from a map, freed with the fixture.
struct Parsed {
    // Starts null because the destructor frees it whatever the parse returned, and an empty map
    // leaves it untouched.
    SPACE_INFO *list = nullptr;
    // -2 is neither the -1 of a failed parse nor a possible number of records, so it cannot be
    // mistaken for a result.
    int count = -2;
    explicit Parsed(const std::string &doc, const char *file = kMap)
    {
        WriteFile(file, doc);
        count = ZUVOSpaceMapFileParse(file, &list);
    }
    // Frees the records, so pointers taken from list or from records() are valid only while this
    // object lives. It must stay the single owner: a copy would free the same list again.
    ~Parsed() { ZUVOSpaceInfoListFree(list); }
    std::vector<const SPACE_INFO *> records() const
    {
        std::vector<const SPACE_INFO *> v;
        for (const SPACE_INFO *p = list; p; p = p->pNext) {
            v.push_back(p);
        }
        return v;
    }
};

// Gives the array paths in list order, copied into strings; a space without arrays gives an empty
// vector.
std::vector<std::string> ArrayPaths(const SPACE_INFO *p)
{
    std::vector<std::string> v;
    for (const RAID_INFO_LIST *n = p->pRAIDList; n; n = n->next) {
        v.push_back(n->pInfo->szPath);
    }
    return v;
}

// The array stands directly under <device> with no <lvm> around it, so the record must have arrays
// but no volume group. The level "raid1+spare" must still be read as plain RAID 1.
const char kVolumeOnMd2[] =
    "\t<space path=\"/dev/md2\" reference=\"/volume1\" >\n\t\t<device>\n"
    "\t\t\t<raid path=\"/dev/md2\" uuid=\"u-md2\" level=\"raid1+spare\" version=\"1.2\">\n\t\t\t</raid>\n"
    "\t\t</device>\n\t\t<reference>\n\t\t\t<volume path=\"/volume1\" dev_path=\"/dev/md2\">\n"
    "\t\t\t</volume>\n\t\t</reference>\n\t</space>\n";

// Arrays nested in <lvm> must show up twice in the record: in the space's own array list and as
// the group's physical volumes. The total size 2147483648 is 2^31, one more than a signed 32-bit
// integer holds, so a narrower conversion would show.
const char kPool[] =
    "\t<space path=\"/dev/vg1\" reference=\"@storage_pool\" >\n\t\t<device>\n"
    "\t\t\t<lvm path=\"/dev/vg1\" uuid=\"vg-uuid\" designed_pv_counts=\"2\" status=\"normal\" "
    "total_size=\"2147483648\" free_size=\"1024\" pe_size=\"4194304\">\n"
    "\t\t\t\t<raids>\n"
    "\t\t\t\t\t<raid path=\"/dev/md3\" uuid=\"u3\" level=\"raid5\" version=\"1.2\">\n\t\t\t\t\t</raid>\n"
    "\t\t\t\t\t<raid path=\"/dev/md4\" uuid=\"u4\" level=\"raid6\" version=\"1.2\">\n\t\t\t\t\t</raid>\n"
    "\t\t\t\t</raids>\n\t\t\t</lvm>\n\t\t</device>\n\t\t<reference>\n"
    "\t\t\t<volumes>\n\t\t\t\t<volume path=\"/volume1\" dev_path=\"/dev/vg1/volume_1\">\n"
    "\t\t\t\t</volume>\n\t\t\t</volumes>\n"
    "\t\t\t<iscsitrgs>\n\t\t\t\t<iscsitrg path=\"iqn.2026-01.target\" dev_path=\"/dev/vg1/iscsi_1\">\n"
    "\t\t\t\t</iscsitrg>\n\t\t\t</iscsitrgs>\n\t\t</reference>\n\t</space>\n";

TEST(SpaceMapParse, VolumeOnAnArrayWithSpare)
{
    Parsed p(Doc(kVolumeOnMd2));
    // Stops the test here on a wrong count, since the lines below dereference the first record.
    ASSERT_EQ(p.count, 1);
    const SPACE_INFO *s = p.list;
    EXPECT_STREQ(s->szPath, "/dev/md2");
    EXPECT_EQ(s->type, ZUVO_SPACE_TYPE_VOLUME);
    EXPECT_STREQ(s->szReference, "/volume1");
    EXPECT_STREQ(s->szPoolPath, "/dev/md2");
    EXPECT_EQ(s->pVG, nullptr);
    ASSERT_NE(s->pRAIDList, nullptr);
    EXPECT_EQ(s->pRAIDList->next, nullptr);
    EXPECT_EQ(s->pRAIDList->pInfo->level, ZUVO_RAID_LEVEL_1);
    EXPECT_STREQ(s->pRAIDList->pInfo->szUUID, "u-md2");
}

TEST(SpaceMapParse, PoolCarriesItsVolumeGroupArraysAndLVs)
{
    Parsed p(Doc(kPool));
    ASSERT_EQ(p.count, 1);
    const SPACE_INFO *s = p.list;
    EXPECT_EQ(s->type, ZUVO_SPACE_TYPE_POOL);
    EXPECT_STREQ(s->szReference, "@storage_pool");
    ASSERT_NE(s->pVG, nullptr);
    EXPECT_STREQ(s->pVG->szVGName, "vg1");
    EXPECT_STREQ(s->pVG->szUUID, "vg-uuid");
    EXPECT_EQ(s->pVG->designedPVCount, 2);
    EXPECT_EQ(s->pVG->blNormal, 1);
    EXPECT_EQ(s->pVG->totalSize, 2147483648ULL);
    EXPECT_EQ(s->pVG->peSize, 4194304ULL);
    EXPECT_EQ(ArrayPaths(s), (std::vector<std::string>{"/dev/md3", "/dev/md4"}));
    EXPECT_EQ(s->pRAIDList->next->pInfo->level, ZUVO_RAID_LEVEL_6);
    // Checks that a second entry exists; the first is then compared by path with the first array.
    ASSERT_EQ(ZUVLCSzListGet(s->pVG->pPVList, 1) != nullptr, true);
    EXPECT_STREQ(ZUVLCSzListGet(s->pVG->pPVList, 0), "/dev/md3");
    const LVM_LV_INFO *lv = s->pVG->pLVList;
    ASSERT_NE(lv, nullptr);
    // Kind 1 comes from <volumes> and kind 2 from <iscsitrgs>; both sorts share one list, here
    // with the volume first as in the document.
    EXPECT_EQ(lv->kind, 1);
    // The map holds no LV name. It is derived from dev_path: "/dev/vg1/volume_1" gives the name
    // "volume_1" and, joined to the group name, the mapper device "/dev/mapper/vg1-volume_1".
    EXPECT_STREQ(lv->szName, "volume_1");
    EXPECT_STREQ(lv->szPath, "/dev/vg1/volume_1");
    EXPECT_STREQ(lv->szMapperDev, "/dev/mapper/vg1-volume_1");
    EXPECT_STREQ(lv->szRefPath, "/volume1");
    ASSERT_NE(lv->pNext, nullptr);
    EXPECT_EQ(lv->pNext->kind, 2);
    EXPECT_STREQ(lv->pNext->szRefPath, "iqn.2026-01.target");
    EXPECT_EQ(lv->pNext->pNext, nullptr);
}

// The "@" words must match exactly: "@unused2" is not "@unused" and falls through to iSCSI, like
// other text that is neither a path nor a known word. Only the SSD cache stores less than the
// attribute: "@ssd_cache:3a-uuid" keeps "3a-uuid", and with nothing after the word or its colon
// the stored reference is empty.
TEST(SpaceMapParse, ReferenceAttributeGivesTheType)
{
    struct Case {
        const char *reference;
        int type;
        const char *stored;
    } cases[] = {
        {"/volume3", ZUVO_SPACE_TYPE_VOLUME, "/volume3"},
        {"@storage_pool", ZUVO_SPACE_TYPE_POOL, "@storage_pool"},
        {"@unused", ZUVO_SPACE_TYPE_UNUSED, "@unused"},
        {"@ssd_cache:3a-uuid", ZUVO_SPACE_TYPE_SSD_CACHE, "3a-uuid"},
        {"@ssd_cache", ZUVO_SPACE_TYPE_SSD_CACHE, ""},
        {"@ssd_cache:", ZUVO_SPACE_TYPE_SSD_CACHE, ""},
        {"iqn.target", ZUVO_SPACE_TYPE_ISCSI, "iqn.target"},
        {"@unused2", ZUVO_SPACE_TYPE_ISCSI, "@unused2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        Parsed p(Doc(std::string("<space path=\"/dev/md9\" reference=\"") + c.reference + "\" ></space>\n"));
        ASSERT_EQ(p.count, 1);
        EXPECT_EQ(p.list->type, c.type);
        EXPECT_STREQ(p.list->szReference, c.stored);
        // With no <device> at all, the pool path still comes from the space's own path.
        EXPECT_STREQ(p.list->szPoolPath, "/dev/md9");
    }
}

// A damaged part of one space loses only that part; the log line says what was dropped.
TEST(SpaceMapParse, DamagedPartsAreDroppedAndLogged)
{
    // With "/dev/" in front this makes a path of 205 characters.
    const std::string longPath(200, 'x');
    // What is lost depends on where the damage sits. An unknown attribute drops its whole element,
    // so a bad <lvm> takes its nested arrays along, while an unknown level or a bad group path is
    // logged and the element stays. LVs need a group to hang on: a <reference> read before
    // <device> loses them although the group itself is read later.
    struct Case {
        const char *name;
        std::string space;
        std::vector<std::string> arrays;
        bool hasVG;
        // Compared only as zero or not zero, not as an exact number.
        size_t lvs;
        // Null where the row checks the records alone.
        const char *log;
    } cases[] = {
        {"unknown lvm attribute",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device><lvm path=\"/dev/vg1\" foo=\"1\">"
         "<raids><raid path=\"/dev/md3\" uuid=\"u\" level=\"raid1\"></raid></raids></lvm></device></space>",
         {}, false, 0, "Unknown attr: 'foo'"},
        {"reference before device",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><reference><volumes>"
         "<volume path=\"/volume1\" dev_path=\"/dev/vg1/volume_1\"></volume></volumes></reference>"
         "<device><lvm path=\"/dev/vg1\"></lvm></device></space>",
         {}, true, 0, "<reference> SHOULD not be in front of <devices>"},
        {"unknown raid attribute",
         "<space path=\"/dev/md2\" reference=\"/volume1\"><device><raid path=\"/dev/md2\" x=\"y\"></raid>"
         "</device></space>",
         {}, false, 0, "Unknown attr: 'x'"},
        {"unknown level",
         "<space path=\"/dev/md2\" reference=\"/volume1\"><device><raid path=\"/dev/md2\" level=\"raid7\">"
         "</raid></device></space>",
         {"/dev/md2"}, false, 0, "bad parameters: raid_level='raid7'"},
        {"lvm path of four characters",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device><lvm path=\"/dev\"></lvm></device>"
         "</space>",
         {}, true, 0, nullptr},
        {"lvm path outside /dev",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device><lvm path=\"vg1\"></lvm></device>"
         "</space>",
         {}, true, 0, "Bad vg path: vg1"},
        {"LV device without slash",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device><lvm path=\"/dev/vg1\"></lvm></device>"
         "<reference><volumes><volume path=\"/volume1\" dev_path=\"volume_1\"></volume></volumes></reference>"
         "</space>",
         {}, true, 0, "not lv path: volume_1"},
        {"over-long array path",
         "<space path=\"/dev/md2\" reference=\"/volume1\"><device><raid path=\"/dev/" + longPath +
             "\"></raid></device></space>",
         {}, false, 0, "is too long"},
        {"volume under an iSCSI space",
         "<space path=\"/dev/md2\" reference=\"iqn.x\"><reference><volumes><volume path=\"/volume1\" "
         "dev_path=\"/dev/md2\"></volume></volumes></reference></space>",
         {}, false, 0, "can not distinguish which space it is referenced: 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each row, otherwise a message left by an earlier row could
        // satisfy this one.
        ClearSyslog();
        Parsed p(Doc(c.space));
        // The space itself survives in every row, however much of its content is dropped.
        ASSERT_EQ(p.count, 1);
        EXPECT_EQ(ArrayPaths(p.list), c.arrays);
        EXPECT_EQ(p.list->pVG != nullptr, c.hasVG);
        if (p.list->pVG) {
            EXPECT_EQ(p.list->pVG->pLVList != nullptr, c.lvs > 0);
            // A group name is expected only when the path has something after "/dev/": "/dev/vg1"
            // gives "vg1", while "/dev" and "vg1" leave the name empty.
            EXPECT_STREQ(p.list->pVG->szVGName, std::string(p.list->pVG->szVGPath) == "/dev/vg1" ? "vg1" : "");
        }
        if (c.log) {
            EXPECT_TRUE(SyslogContains(c.log));
        }
    }
}

// The space's own path is what identifies the record, so here the whole space goes, unlike an
// over-long array path. The path has 145 characters, and the count is 1 because it covers only the
// records kept.
TEST(SpaceMapParse, SpaceWithOverLongPathIsLeftOutOthersStay)
{
    std::string doc = Doc("<space path=\"/dev/" + std::string(140, 'm') + "\" reference=\"/volume2\"></space>\n" +
                          kVolumeOnMd2);
    Parsed p(doc);
    ASSERT_EQ(p.count, 1);
    EXPECT_STREQ(p.list->szPath, "/dev/md2");
}

// A missing map is not an error but an empty result of 0; the other rows return -1. The row for
// the name without ".xml" holds a valid document, so only its name can be the cause. No row writes
// the path of the missing map, which keeps that row true.
TEST(SpaceMapParse, WholeFileFailures)
{
    struct Case {
        const char *name;
        const char *file;
        std::string content;  // empty: no file
        int result;
        const char *log;
    } cases[] = {
        {"missing map", "/tmp/space/space_mapping.xml", "", 0, nullptr},
        {"name without .xml", "/tmp/space/space_mapping", Doc(kVolumeOnMd2), -1, "Bad parameters"},
        {"not XML", "/tmp/space/bad.xml", "<spaces><space", -1, "Failed to parse /tmp/space/bad.xml"},
        {"wrong root", "/tmp/space/root.xml", "<volumes></volumes>", -1, "Bad root tag name volumes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearSyslog();
        if (!c.content.empty()) {
            WriteFile(c.file, c.content);
        }
        SPACE_INFO *list = nullptr;
        EXPECT_EQ(ZUVOSpaceMapFileParse(c.file, &list), c.result);
        // Holds for the failures and for the missing map alike: the caller is left with nothing to
        // free.
        EXPECT_EQ(list, nullptr);
        if (c.log) {
            EXPECT_TRUE(SyslogContains(c.log));
        }
    }
    EXPECT_EQ(ZUVOSpaceMapFileParse(nullptr, nullptr), -1);
}

// The comment, the loose text and <other/> are skipped without being counted, and the last space
// counts although it has no <device>. The pool is placed before the volume to show that records
// follow the document and are not sorted by path.
TEST(SpaceMapParse, SpacesKeepDocumentOrderAndIgnoreOtherNodes)
{
    Parsed p(Doc(std::string("<!-- c -->text<other/>") + kPool + kVolumeOnMd2 +
                 "<space path=\"/dev/sdc3\" reference=\"@unused\" ></space>\n"));
    ASSERT_EQ(p.count, 3);
    auto r = p.records();
    EXPECT_STREQ(r[0]->szPath, "/dev/vg1");
    EXPECT_STREQ(r[1]->szPath, "/dev/md2");
    EXPECT_STREQ(r[2]->szPath, "/dev/sdc3");
}

}  // namespace
