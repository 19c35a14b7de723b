/*
 * Builds SPACE_INFO lists in memory, writes them out as the space map's XML and checks the text
 * byte for byte. Most map tests then parse the same file back, so the writer and the parser are
 * held to one format. They share one path, /tmp/space/space_mapping.xml, and Write must have run
 * before a ParsedMap is made, because the parser reads whatever that file holds. The history tests
 * call SpaceMapHistoryWrite instead and look at which files are in /etc/space afterwards. Two
 * fixtures, MembersOnDisks and VolumeWithMembers, describe the same array from the disk side and
 * from the list side, and kDetailTwoVolume is the text they give together.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvostorage/space.h"

using namespace zuvo::test;

namespace {

// Runs the writer over the list at the given detail and returns the whole file as a string.
// Opening with "w" empties the file first, so nothing of an earlier call remains in it.
std::string Write(const SPACE_INFO *list, int detail, const char *file = "/tmp/space/space_mapping.xml")
{
    MakeDirs("/tmp/space");
    FILE *fp = std::fopen(file, "w");
    SPACE_MAP_WRITER w{fp, detail};
    SpaceMapXmlWrite(&w, list);
    // The close flushes stdio's buffer; reading the file before it could miss the end of the
    // document.
    std::fclose(fp);
    return ReadFile(file);
}

// Parses the map on construction and owns the resulting list. SPACE_INFO pointers taken from it
// are valid only while the object lives, so the tests keep it as a local next to its checks.
struct ParsedMap {
    SPACE_INFO *list = nullptr;
    int count = -2;
    explicit ParsedMap(const char *file = "/tmp/space/space_mapping.xml") { count = ZUVOSpaceMapFileParse(file, &list); }
    ~ParsedMap() { ZUVOSpaceInfoListFree(list); }
};

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n";

TEST(SpaceMapWrite, EveryKindOfSpaceAtDetailOne)
{
    Spaces sp;
    SPACE_INFO *vol = sp.Add("/dev/md2", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
    // Arrays added without a member list get the bare level name in the text, while this one comes
    // out as "raid1+spare". At detail 1 that suffix is the only trace its members leave.
    AddArray(vol, "/dev/md2", "u-md2", ZUVO_RAID_LEVEL_1, {{"/dev/sda3", 1, 0}, {"/dev/sdb3", 16, -1}});
    AddArray(vol, "/dev/md5", "u-md5", ZUVO_RAID_LEVEL_0);  // only the first array of a space without a VG
    SPACE_INFO *pool = sp.Add("/dev/vg1", "@storage_pool", ZUVO_SPACE_TYPE_POOL);
    AddArray(pool, "/dev/md3", "u3", ZUVO_RAID_LEVEL_5);
    AddArray(pool, "/dev/md4", "u4", ZUVO_RAID_LEVEL_6);
    LVM_VG_INFO *vg = AddVG(pool, "/dev/vg1", "vg-uuid");
    // The target is added ahead of the volume, yet the expected text has the volumes element
    // first: the writer groups logical volumes by kind. The 2 here ends up as an iscsitrg element
    // and the 1 below as a volume element.
    AddLV(vg, 2, "iqn.2026-01.target", "/dev/vg1/iscsi_1");
    AddLV(vg, 1, "/volume2", "/dev/vg1/volume_1");
    SPACE_INFO *empty = sp.Add("/dev/vg2", "@storage_pool", ZUVO_SPACE_TYPE_POOL);
    AddArray(empty, "/dev/md6", "u6", ZUVO_RAID_LEVEL_LINEAR);
    // Clearing blNormal turns the status attribute from "normal" into "crashed". The group also
    // has no logical volumes, and a pool then still gets its volumes and iscsitrgs elements, both
    // empty.
    AddVG(empty, "/dev/vg2", "vg2-uuid")->blNormal = 0;
    SPACE_INFO *cache = sp.Add("/dev/md7", "@ssd_cache:u-md2", ZUVO_SPACE_TYPE_SSD_CACHE);
    AddArray(cache, "/dev/md7", "u7", ZUVO_RAID_LEVEL_10);
    // This space and the next have no array, which must leave an empty device element rather than
    // none.
    sp.Add("/dev/md8", "@unused", ZUVO_SPACE_TYPE_UNUSED);
    sp.Add("/dev/md9", "iqn.lone", ZUVO_SPACE_TYPE_ISCSI);

    std::string doc = Write(sp.list, 1);
    // A space without a volume group has its raid element directly under device, whereas a group
    // wraps its arrays in lvm and raids, two levels deeper. The tabs follow that depth, and the
    // blank before ">" in each space tag is part of the compared text.
    std::string want = std::string(kHead) +
        "\t<space path=\"/dev/md2\" reference=\"/volume1\" >\n\t\t<device>\n"
        "\t\t\t<raid path=\"/dev/md2\" uuid=\"u-md2\" level=\"raid1+spare\" version=\"1.2\">\n\t\t\t</raid>\n"
        "\t\t</device>\n\t\t<reference>\n"
        "\t\t\t<volume path=\"/volume1\" dev_path=\"/dev/md2\">\n\t\t\t</volume>\n"
        "\t\t</reference>\n\t</space>\n"
        "\t<space path=\"/dev/vg1\" reference=\"@storage_pool\" >\n\t\t<device>\n"
        "\t\t\t<lvm path=\"/dev/vg1\" uuid=\"vg-uuid\" designed_pv_counts=\"2\" status=\"normal\" "
        "total_size=\"6000000000000\" free_size=\"1024\" pe_size=\"4194304\">\n"
        "\t\t\t\t<raids>\n"
        "\t\t\t\t\t<raid path=\"/dev/md3\" uuid=\"u3\" level=\"raid5\" version=\"1.2\">\n\t\t\t\t\t</raid>\n"
        "\t\t\t\t\t<raid path=\"/dev/md4\" uuid=\"u4\" level=\"raid6\" version=\"1.2\">\n\t\t\t\t\t</raid>\n"
        "\t\t\t\t</raids>\n\t\t\t</lvm>\n\t\t</device>\n\t\t<reference>\n"
        "\t\t\t<volumes>\n\t\t\t\t<volume path=\"/volume2\" dev_path=\"/dev/vg1/volume_1\">\n\t\t\t\t</volume>\n"
        "\t\t\t</volumes>\n"
        "\t\t\t<iscsitrgs>\n\t\t\t\t<iscsitrg path=\"iqn.2026-01.target\" dev_path=\"/dev/vg1/iscsi_1\">\n"
        "\t\t\t\t</iscsitrg>\n\t\t\t</iscsitrgs>\n"
        "\t\t</reference>\n\t</space>\n"
        "\t<space path=\"/dev/vg2\" reference=\"@storage_pool\" >\n\t\t<device>\n"
        "\t\t\t<lvm path=\"/dev/vg2\" uuid=\"vg2-uuid\" designed_pv_counts=\"2\" status=\"crashed\" "
        "total_size=\"6000000000000\" free_size=\"1024\" pe_size=\"4194304\">\n"
        "\t\t\t\t<raids>\n"
        "\t\t\t\t\t<raid path=\"/dev/md6\" uuid=\"u6\" level=\"linear\" version=\"1.2\">\n\t\t\t\t\t</raid>\n"
        "\t\t\t\t</raids>\n\t\t\t</lvm>\n\t\t</device>\n\t\t<reference>\n"
        "\t\t\t<volumes>\n\t\t\t</volumes>\n\t\t\t<iscsitrgs>\n\t\t\t</iscsitrgs>\n"
        "\t\t</reference>\n\t</space>\n"
        "\t<space path=\"/dev/md7\" reference=\"@ssd_cache:u-md2\" >\n\t\t<device>\n"
        "\t\t\t<raid path=\"/dev/md7\" uuid=\"u7\" level=\"raid10\" version=\"1.2\">\n\t\t\t</raid>\n"
        "\t\t</device>\n\t\t<reference>\n\t\t</reference>\n\t</space>\n"
        "\t<space path=\"/dev/md8\" reference=\"@unused\" >\n\t\t<device>\n\t\t</device>\n"
        "\t\t<reference>\n\t\t</reference>\n\t</space>\n"
        "\t<space path=\"/dev/md9\" reference=\"iqn.lone\" >\n\t\t<device>\n\t\t</device>\n\t\t<reference>\n"
        "\t\t\t<iscsitrg path=\"iqn.lone\" dev_path=\"/dev/md9\">\n\t\t\t</iscsitrg>\n"
        "\t\t</reference>\n\t</space>\n"
        "</spaces>\n";
    EXPECT_EQ(doc, want);

    // The file has no type attribute, so the types checked below are worked out by the parser from
    // the rest of each entry.
    ParsedMap back;
    // A fatal check, because the walk below follows pNext through six records without testing each
    // for null.
    ASSERT_EQ(back.count, 6);
    const SPACE_INFO *s = back.list;
    EXPECT_EQ(s->type, ZUVO_SPACE_TYPE_VOLUME);
    EXPECT_STREQ(s->szReference, "/volume1");
    // The text says "raid1+spare"; the parser has to see past the suffix to get the level.
    EXPECT_EQ(s->pRAIDList->pInfo->level, ZUVO_RAID_LEVEL_1);
    s = s->pNext;
    EXPECT_EQ(s->type, ZUVO_SPACE_TYPE_POOL);
    ASSERT_NE(s->pVG, nullptr);
    // The value is larger than 4294967295, so it survives only if the size stays 64 bits wide all
    // the way through text and back.
    EXPECT_EQ(s->pVG->totalSize, 6000000000000ULL);
    ASSERT_NE(s->pVG->pLVList, nullptr);
    EXPECT_STREQ(s->pVG->pLVList->szRefPath, "/volume2") << "volumes are written before targets";
    ASSERT_NE(s->pVG->pLVList->pNext, nullptr);
    EXPECT_STREQ(s->pVG->pLVList->pNext->szRefPath, "iqn.2026-01.target");
    s = s->pNext;
    EXPECT_EQ(s->type, ZUVO_SPACE_TYPE_POOL);
    EXPECT_EQ(s->pVG->pLVList, nullptr);
    s = s->pNext;
    EXPECT_EQ(s->type, ZUVO_SPACE_TYPE_SSD_CACHE);
    // The file holds "@ssd_cache:u-md2". Reading it turns the prefix into the type and leaves just
    // the part after the colon as the reference, so the field differs from what was passed to
    // sp.Add.
    EXPECT_STREQ(s->szReference, "u-md2");
    EXPECT_EQ(s->pNext->type, ZUVO_SPACE_TYPE_UNUSED);
    EXPECT_EQ(s->pNext->pNext->type, ZUVO_SPACE_TYPE_ISCSI);
    EXPECT_STREQ(s->pNext->pNext->szReference, "iqn.lone");
}

// Covers a volume on a volume group, a RAID level code with no name and a space type the writer
// doesn't know. None of them stops the write: the level becomes an empty attribute, and the
// unknown type keeps its entry with empty device and reference elements.
TEST(SpaceMapWrite, VolumesAndTargetsOfAVolumeGroupAndAnUnknownType)
{
    Spaces sp;
    SPACE_INFO *vol = sp.Add("/dev/vg3", "/volume3", ZUVO_SPACE_TYPE_VOLUME);
    AddArray(vol, "/dev/md3", "u3", 64);  // a level code without a name
    LVM_VG_INFO *vg = AddVG(vol, "/dev/vg3", "vg3");
    AddLV(vg, 1, "/volume3", "/dev/vg3/lv");
    AddLV(vg, 2, "iqn.skip", "/dev/vg3/iscsi_1");
    sp.Add("/dev/md9", "odd", 32);
    std::string doc = Write(sp.list, 1);
    EXPECT_NE(doc.find("\t\t\t\t\t<raid path=\"/dev/md3\" uuid=\"u3\" level=\"\" version=\"1.2\">\n"), std::string::npos);
    EXPECT_NE(doc.find("\t\t<reference>\n\t\t\t<volumes>\n\t\t\t\t<volume path=\"/volume3\" dev_path=\"/dev/vg3/lv\">\n"
                       "\t\t\t\t</volume>\n\t\t\t</volumes>\n\t\t</reference>\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("iqn.skip"), std::string::npos) << "a volume lists only its volume LVs";
    EXPECT_NE(doc.find("\t<space path=\"/dev/md9\" reference=\"odd\" >\n\t\t<device>\n\t\t</device>\n\t\t<reference>\n"
                       "\t\t</reference>\n\t</space>\n"),
              std::string::npos);
    // One write of the single type 32 space logs the message twice. The texts are counted because
    // SyslogContains would be content with one.
    int logged = 0;
    for (const std::string &t : SyslogTexts()) {
        logged += t.find("unknown space type: 32") != std::string::npos;
    }
    EXPECT_EQ(logged, 2);

    // Cleared so that the message looked for below can only come from the two calls that follow,
    // one without a stream and one without a writer. Both must also return normally.
    ClearSyslog();
    SPACE_MAP_WRITER none{nullptr, 1};
    SpaceMapXmlWrite(&none, sp.list);
    SpaceMapXmlWrite(nullptr, sp.list);
    EXPECT_TRUE(SyslogContains("bad parameters"));
}

TEST(SpaceMapWrite, ValuesAreEscapedAndComeBackAsTheyWere)
{
    Spaces sp;
    // Each piece tests one rule. A raw quote would end the attribute and let the rest form a
    // second space element. The "&amp;" must return as those five characters, so the ampersand
    // itself needs escaping. XML parsers turn a raw tab or newline in an attribute into a blank,
    // so both need character references. The byte 1 has no form in XML 1.0 and is dropped.
    const char forged[] = "t\" ><space path=\"/dev/md9\" reference=\"/volume9\" >&amp;<x\tline\nend\x01";
    sp.Add("/dev/md3", forged, ZUVO_SPACE_TYPE_ISCSI);
    std::string doc = Write(sp.list, 1);
    EXPECT_EQ(doc.find("\x01"), std::string::npos);
    ParsedMap back;
    ASSERT_EQ(back.count, 1) << "no forged space";
    EXPECT_STREQ(back.list->szReference, "t\" ><space path=\"/dev/md9\" reference=\"/volume9\" >&amp;<x\tline\nend");
    EXPECT_EQ(back.list->type, ZUVO_SPACE_TYPE_ISCSI);
}

// A reference from a damaged block may hold bytes that are no UTF-8 or no XML character at all: they are left
// out of that one value, and the rest of the map stays readable.
TEST(SpaceMapWrite, BytesXmlCannotCarryAreLeftOutAndTheMapStaysReadable)
{
    // Pairs the bytes given to the writer with the value the parser should return; they are equal
    // where the sequence is valid.
    struct Case {
        const char *written;
        const char *readBack;
    };
    // Literals are split after each escape because a hex escape takes in every hex digit that
    // follows: "\xff" joined to "a" would be read as one number. The letter after most bad
    // sequences shows that dropping stops at the right byte, as in case four, where C0 AF goes and
    // "c" stays.
    const Case cases[] = {
        {"t-" "\xff" "a", "t-a"},                                  // a byte that starts nothing
        {"t-" "\xc3" "\xa9" "b", "t-" "\xc3" "\xa9" "b"},       // two bytes, kept
        {"t-" "\xe2" "\x82" "\xac" "\xf0" "\x9d" "\x84" "\x9e",          // three and four bytes, kept
         "t-" "\xe2" "\x82" "\xac" "\xf0" "\x9d" "\x84" "\x9e"},
        {"t-" "\xc0" "\xaf" "c", "t-c"},                          // overlong
        {"t-" "\xed" "\xa0" "\x80" "d", "t-d"},                  // a surrogate
        {"t-" "\xef" "\xbf" "\xbf" "e", "t-e"},                  // U+FFFF, no XML character
        {"t-" "\xf4" "\x90" "\x80" "\x80" "f", "t-f"},          // beyond U+10FFFF
        {"t-g" "\xe2" "\x82", "t-g"},                             // cut off at the end
    };
    Spaces sp;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Gives each case its own space, /dev/md2 to /dev/md9 for the eight cases.
        std::string path = "/dev/md" + std::to_string(i + 2);
        sp.Add(path.c_str(), cases[i].written, ZUVO_SPACE_TYPE_ISCSI);
    }
    Write(sp.list, 1);
    ParsedMap back;
    // Must hold before the loop, which steps through the cases and the parsed list side by side
    // and relies on both having the same order.
    ASSERT_EQ(back.count, static_cast<int>(std::size(cases)));
    const SPACE_INFO *s = back.list;
    for (const Case &c : cases) {
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->szReference, c.readBack);
        s = s->pNext;
    }
}

// Three members: two on readable disks, one whose disk is gone.
void MembersOnDisks()
{
    SetPortMaps(0x30000, 0x10, 0xf);
    AddDisk("sda", 1 << 20, "ZUVO HD2000");
    AddDisk("sdb", 1 << 20);
    AddDisk("sdc", 1 << 20);
    // The disk is added and then taken away, so the array still names a member on sdc while its
    // disk can no longer be read.
    UnplugDisk("/dev/sdc");
    // Only sda gets identify data, which is why sdb shows an empty serial in kDetailTwoVolume.
    SetSmartIdentify("sda", IdentifyPage("WD-SERIAL-A", "01.00A01"));
    InstallSfdisk();
    SetSfdiskPartition("sda", 1, 256, 4980480, 0xFD);
    SetSfdiskPartition("sda", 2, 4980736, 4194304, 0xFD);
}

// What MembersOnDisks and VolumeWithMembers produce at detail 2. The array has three members but
// two disk elements: sdc5, in slot 1, is left out. The history test compares against the same
// text, so a history copy has to equal a detail 2 map.
const char kDetailTwoVolume[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
    "\t<space path=\"/dev/md2\" reference=\"/volume1\" >\n\t\t<device>\n"
    "\t\t\t<raid path=\"/dev/md2\" uuid=\"u-md2\" level=\"raid5+spare\" version=\"1.2\">\n"
    "\t\t\t\t<disks>\n"
    "\t\t\t\t\t<disk status=\"normal\" dev_path=\"/dev/sda5\" model=\"ZUVO HD2000\" serial=\"WD-SERIAL-A\" "
    "partition_version=\"7\" slot=\"0\">\n\t\t\t\t\t</disk>\n"
    "\t\t\t\t\t<disk status=\"spare\" dev_path=\"/dev/sdb5\" model=\"ZUVO HD1000\" serial=\"\" "
    "partition_version=\"0\" slot=\"-1\">\n\t\t\t\t\t</disk>\n"
    "\t\t\t\t</disks>\n"
    "\t\t\t</raid>\n"
    "\t\t</device>\n\t\t<reference>\n"
    "\t\t\t<volume path=\"/volume1\" dev_path=\"/dev/md2\">\n\t\t\t</volume>\n"
    "\t\t</reference>\n\t</space>\n"
    "</spaces>\n";

// Puts the faulty sdc5 between the two readable members, so leaving it out must not end the member
// list early. The output matches kDetailTwoVolume only if MembersOnDisks has run first.
void VolumeWithMembers(Spaces &sp)
{
    SPACE_INFO *vol = sp.Add("/dev/md2", "/volume1", ZUVO_SPACE_TYPE_VOLUME);
    AddArray(vol, "/dev/md2", "u-md2", ZUVO_RAID_LEVEL_5,
             {{"/dev/sda5", ZUVO_RAID_DISK_IN_SYNC, 0}, {"/dev/sdc5", ZUVO_RAID_DISK_FAULTY, 1},
              {"/dev/sdb5", ZUVO_RAID_DISK_SPARE, -1}});
}

TEST(SpaceMapWrite, DetailTwoListsTheMembersWhoseDisksCanBeRead)
{
    MembersOnDisks();
    Spaces sp;
    VolumeWithMembers(sp);
    EXPECT_EQ(Write(sp.list, 2), kDetailTwoVolume);
    // The two failures have different results: a member whose disk can't be read is dropped, but
    // one that merely lacks identify data is kept with an empty serial.
    EXPECT_TRUE(SyslogContains("failed to get disk info: [/dev/sdc5]"));
    EXPECT_TRUE(SyslogContains("SmartFirmAndSerialRead failed")) << "sdb has no identify data";
    ParsedMap back;
    ASSERT_EQ(back.count, 1) << "the disks are written but not read";
    EXPECT_EQ(back.list->pRAIDList->pInfo->level, ZUVO_RAID_LEVEL_5);
}

// Selects by prefix alone, so a folder with a matching name is returned as well. The test that
// finds the newest copy by its position relies on the names being in sorted order.
std::vector<std::string> HistoryFiles()
{
    std::vector<std::string> names;
    for (const std::string &n : ListDir("/etc/space")) {
        if (n.rfind("space_history_", 0) == 0) {
            names.push_back(n);
        }
    }
    return names;
}

// There are 21 old copies and the call adds one, making 22. Keeping twenty means the two oldest
// go, old[0] and old[1], and old[2] is the first to stay.
TEST(SpaceMapHistory, WritesADatedCopyAndKeepsTheNewestTwenty)
{
    MembersOnDisks();
    Spaces sp;
    VolumeWithMembers(sp);
    std::vector<std::string> old;
    for (int i = 0; i < 21; ++i) {
        char name[64];
        // The two-digit counter makes name order the same as age order, from 000000 to 000020.
        std::snprintf(name, sizeof(name), "space_history_20200101_0000%02d.xml", i);
        old.push_back(name);
        WriteFile(std::string("/etc/space/") + name, "old");
    }
    // Neither this file nor the folder below may be removed by the clean-up, even though the
    // folder's name has the history prefix.
    WriteFile("/etc/space/notes.txt", "mine");
    MakeDirs("/etc/space/space_history_dir");

    ASSERT_EQ(SpaceMapHistoryWrite(sp.list), 0);
    std::vector<std::string> now = HistoryFiles();
    EXPECT_EQ(now.size(), 21u) << "20 files and the folder";
    EXPECT_FALSE(Exists("/etc/space/" + old[0]));
    EXPECT_FALSE(Exists("/etc/space/" + old[1]));
    EXPECT_TRUE(Exists("/etc/space/" + old[2]));
    EXPECT_TRUE(Exists("/etc/space/notes.txt"));
    EXPECT_TRUE(Exists("/etc/space/space_history_dir"));
    // In name order "d" comes after the digits, so the folder is last and the newest copy is the
    // one before it.
    const std::string &newest = now[now.size() - 2];  // the folder sorts last
    // The real date can't be known here, so only the length of the name is compared; the date in
    // the literal has no meaning.
    ASSERT_EQ(newest.size(), std::string("space_history_20260101_000000.xml").size()) << newest;
    EXPECT_EQ(ReadFile("/etc/space/" + newest), kDetailTwoVolume);
}

TEST(SpaceMapHistory, CreatesItsFolderPrivate)
{
    // This umask removes only the write bits of group and others. A folder requested with 0777
    // would come out as 0755 and fail the check for 0700 below.
    umask(022);
    Spaces sp;
    sp.Add("/dev/md8", "@unused", ZUVO_SPACE_TYPE_UNUSED);
    ASSERT_EQ(SpaceMapHistoryWrite(sp.list), 0);
    struct stat st;
    ASSERT_EQ(stat("/etc/space", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(HistoryFiles().size(), 1u);
}

// With no room to write, the call must return -1 and must not have pruned anything: the old copy
// is still there with its content, and no second file with the history prefix stands beside it.
TEST(SpaceMapHistory, AFullVolumeKeepsTheOldCopiesAndLeavesNoTemporaryFile)
{
    MakeDirs("/etc/space");
    MountFullVolume("/etc/space", {{"space_history_20200101_000000.xml", "old copy"}});
    Spaces sp;
    VolumeWithMembers(sp);
    EXPECT_EQ(SpaceMapHistoryWrite(sp.list), -1);
    EXPECT_EQ(HistoryFiles(), std::vector<std::string>{"space_history_20200101_000000.xml"});
    EXPECT_EQ(ReadFile("/etc/space/space_history_20200101_000000.xml"), "old copy");
}

}  // namespace
