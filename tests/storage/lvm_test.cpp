/*
 * Drives the LVM layer against fake LVM tools that keep pools, PVs and LVs and record each command
 * they are given. Pools() lays out a common set of groups; a test then calls the layer and checks
 * its result, the records it returns, the next listing from the tools, and the exact commands in
 * their order. Some parser tests feed single lines or scripted listings instead. State builds up
 * within a test: later sizes follow from earlier changes, and the command record keeps growing, so
 * the order of the calls is part of what is expected.
 */
#include <gtest/gtest.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/lvm.h"

using namespace zuvo::test;
using Args = std::vector<std::string>;

namespace {

constexpr uint64_t kMiB = 1048576;

// The pools of a four-bay RAID model: vg1 on md2 with volume_1 and iscsi_2, vg2 on two PVs without LVs, vg10
// on md5 with its own volume_1, and a PV outside any VG.
void Pools()
{
    SetRaidSupport(true);
    InstallLvmTools();
    // The LVs leave 256 MiB of vg1 free (1024 - 512 - 256). The name vg1 is also the beginning of
    // vg10, so code that matches by prefix would touch the wrong pool.
    AddPool("vg1", {{"/dev/md2", 1024 * kMiB}}, {{"volume_1", 512 * kMiB}, {"iscsi_2", 256 * kMiB}});
    AddPool("vg2", {{"/dev/md3", 512 * kMiB}, {"/dev/md4", 512 * kMiB}});
    AddPool("vg10", {{"/dev/md5", 256 * kMiB}}, {{"volume_1", 128 * kMiB}});
    AddOrphanPv("/dev/md6", 64 * kMiB);
}

std::vector<Args> Calls(const std::string &tool)
{
    // Keeps the arguments apart, one vector for each run, which is what shows whether a name with
    // spaces reached the tool whole.
    std::vector<Args> calls;
    for (const ToolCall &c : ToolCalls(tool)) {
        calls.push_back(c.args);
    }
    return calls;
}

// Calls of the tools that change something (the listings left out).
std::vector<std::string> Changes()
{
    // Every tool other than vgs, pvs and lvs comes out as one line of path and arguments, in the
    // order run. Joined by spaces, an argument that itself holds a space looks like two, so Calls
    // is the one to use where that matters.
    std::vector<std::string> calls;
    for (const ToolCall &c : ToolCalls()) {
        if (c.path == "/sbin/vgs" || c.path == "/sbin/pvs" || c.path == "/sbin/lvs") {
            continue;
        }
        std::string line = c.path;
        for (const std::string &a : c.args) {
            line += " " + a;
        }
        calls.push_back(line);
    }
    return calls;
}

// Looks by name, so tests need not rely on the order of the listing. The result points into the
// list and must not be used after the list is freed.
LVM_VG_SB *FindVg(LVM_VG_SB_LIST *list, const char *name)
{
    for (LVM_VG_SB_LIST *p = list; p != nullptr; p = p->pNext) {
        if (std::string(p->pVG->szName) == name) {
            return p->pVG;
        }
    }
    return nullptr;
}

// Copies the strings, so the result outlives the list. A null list gives no items.
std::vector<std::string> Items(const ZUVLSZLIST *list)
{
    std::vector<std::string> items;
    for (int i = 0; list != nullptr && i < list->nItem; ++i) {
        items.emplace_back(ZUVLCSzListGet(list, i));
    }
    return items;
}

// Gives name, size and free space in plain bytes, as in vg2|1342177280|1342177280. A group that
// does not exist gives an empty string, which the tests use as proof of removal.
std::string VgLine(const std::string &vg)
{
    return LvmListing({"vgs", "--noheading", "-o", "vg_name,vg_size,vg_free", "--separator", "|", "--units", "b",
                       "--nosuffix", vg});
}

TEST(LvmVGSBEnum, ReadsEveryPoolWithItsPVsAndLVs)
{
    Pools();
    LVM_VG_SB_LIST *list = nullptr;
    // Three groups and not four: the PV outside any VG makes no entry.
    ASSERT_EQ(ZUVOLVMVGSBEnum(&list), 3);
    LVM_VG_SB *vg1 = FindVg(list, "vg1");
    ASSERT_NE(vg1, nullptr);
    EXPECT_STREQ(vg1->szPath, "/dev/vg1");
    EXPECT_STREQ(vg1->szUUID, "VGUUID-vg1");
    EXPECT_EQ(vg1->size, 1024 * kMiB);
    EXPECT_EQ(vg1->freeSize, 256 * kMiB);
    EXPECT_EQ(vg1->extentSize, 4 * kMiB);
    EXPECT_EQ(Items(vg1->pPVList), (std::vector<std::string>{"/dev/md2"}));
    ASSERT_NE(vg1->pLVList, nullptr);
    EXPECT_STREQ(vg1->pLVList->szName, "volume_1");
    EXPECT_STREQ(vg1->pLVList->szPath, "/dev/vg1/volume_1");
    EXPECT_STREQ(vg1->pLVList->szUUID, "LVUUID-vg1-volume_1");
    EXPECT_EQ(vg1->pLVList->size, 512 * kMiB);
    ASSERT_NE(vg1->pLVList->pNext, nullptr);
    EXPECT_STREQ(vg1->pLVList->pNext->szPath, "/dev/vg1/iscsi_2");
    EXPECT_EQ(vg1->pLVList->pNext->pNext, nullptr);
    LVM_VG_SB *vg2 = FindVg(list, "vg2");
    ASSERT_NE(vg2, nullptr);
    EXPECT_EQ(Items(vg2->pPVList), (std::vector<std::string>{"/dev/md3", "/dev/md4"}));
    EXPECT_EQ(vg2->pLVList, nullptr) << "a pool without LVs";
    EXPECT_EQ(vg2->size, 1024 * kMiB);

    LVM_VG_SB *found = nullptr;
    // Either a UUID or a PV can pick the group. byUuid below pairs the UUID of vg10 with a PV of
    // vg2, and the group with the UUID must be given. No match is 0 with found set to null, while
    // missing criteria are an error, -1.
    LVM_VG_SB_CRITERIA byPv{nullptr, "/dev/md4"};
    EXPECT_EQ(ZUVOLVMVGSBListSearch(list, &byPv, &found), 1);
    EXPECT_EQ(found, vg2);
    LVM_VG_SB_CRITERIA byUuid{"VGUUID-vg10", "/dev/md4"};
    EXPECT_EQ(ZUVOLVMVGSBListSearch(list, &byUuid, &found), 1);
    EXPECT_STREQ(found->szName, "vg10");
    LVM_VG_SB_CRITERIA none{"VGUUID-vg9", "/dev/md6"};
    EXPECT_EQ(ZUVOLVMVGSBListSearch(list, &none, &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ZUVOLVMVGSBListSearch(list, nullptr, &found), -1);
    ZUVOLVMVGSBListFree(list);
}

TEST(LvmVGSBEnum, ModelWithoutRaidRunsNoTool)
{
    SetRaidSupport(false);
    InstallLvmTools();
    LVM_VG_SB_LIST *list = nullptr;
    EXPECT_EQ(ZUVOLVMVGSBEnum(&list), 0);
    EXPECT_EQ(list, nullptr);
    // The tools are installed, so an empty record means that vgs was left alone by choice; 0 is an
    // empty listing here, not a failure.
    EXPECT_TRUE(Calls("/sbin/vgs").empty());
}

// rc is the number of groups to be read. A garbled line lowers that number and does not turn the
// listing into an error.
struct VgsCase {
    const char *name;
    const char *listing;
    int rc;
    unsigned long long size;  // of the one VG read
};

TEST(LvmVGSBEnum, ParsesTheListingAndSkipsGarbledLines)
{
    SetRaidSupport(true);
    // The VG listing as given; every VG has one PV and no LV.
    InstallScriptTool("/sbin/vgs", "case \"$*\" in\n"
                                   "*vg_name,*) cat /tmp/vgs.out ;;\n"
                                   "*pv_name*) echo '  /dev/md2' ;;\n"
                                   "*lv_name*) echo '  ||' ;;\n"
                                   "esac");
    // Both lines say 9B, so the size cannot tell them apart; the name vg1 checked below shows that
    // the 64-character name, too long for the record, was passed over and not cut short.
    static const std::string longLine = "  " + std::string(64, 'v') + "|u|9B|0B|4194304B\n  vg1|u|9B|0B|4194304B\n";
    // The bad line comes first with a size of its own: in TooFewFields vg3 says 12B and vg1 7B, so
    // reading 7 proves that the parser went on to the next line and mixed nothing in.
    // 1000204886016 needs more than 32 bits, and a last line counts even without its newline.
    const VgsCase cases[] = {
        {"OneWholeLine", "  vg1|Zx3-uuid|1000204886016B|0B|4194304B\n", 1, 1000204886016ULL},
        {"NoNewlineAtEnd", "  vg1|u|12B|0B|4194304B", 1, 12},
        {"Empty", "", 0, 0},
        {"BlankLines", "\n  \n", 0, 0},
        {"TooFewFields", "  vg3|u|12B\n  vg1|u|7B|0B|4194304B\n", 1, 7},
        {"SizeWithoutDigits", "  vg3|u|xB|0B|4194304B\n  vg1|u|8B|0B|4194304B\n", 1, 8},
        {"NameLongerThanTheRecord", longLine.c_str(), 1, 9},
    };
    for (const VgsCase &c : cases) {
        WriteFile("/tmp/vgs.out", c.listing);
        LVM_VG_SB_LIST *list = nullptr;
        EXPECT_EQ(ZUVOLVMVGSBEnum(&list), c.rc) << c.name;
        // A failed EXPECT does not stop the loop, so the list is tested again before it is read.
        if (c.rc == 1 && list != nullptr) {
            EXPECT_STREQ(list->pVG->szName, "vg1") << c.name;
            EXPECT_STREQ(list->pVG->szPath, "/dev/vg1") << c.name;
            EXPECT_EQ(list->pVG->size, c.size) << c.name;
            EXPECT_EQ(list->pVG->freeSize, 0u) << c.name;
            EXPECT_EQ(list->pVG->extentSize, 4194304u) << c.name;
        }
        ZUVOLVMVGSBListFree(list);
    }
    // Index 0 is the listing of the groups; the queries for each group's PVs and LVs follow it.
    // Sizes are asked for in bytes, so the parser has only the B to drop and nothing to scale.
    EXPECT_EQ(Calls("/sbin/vgs")[0], (Args{"--noheading", "-o", "vg_name,vg_uuid,vg_size,vg_free,vg_extent_size",
                                          "--separator", "|", "--unit", "b"}));
}

TEST(LvmVGSBEnum, PoolWhosePVsCannotBeListedFailsTheListing)
{
    SetRaidSupport(true);
    // This vgs answers the queries for groups and LVs but prints nothing for pv_name. A group
    // without a PV is taken as a failed query, and no partial list is given back.
    InstallScriptTool("/sbin/vgs", "case \"$*\" in *vg_name,*) echo '  vg1|u|8B|0B|4B' ;; *lv_name*) echo '  ||' ;; esac");
    LVM_VG_SB_LIST *list = nullptr;
    EXPECT_EQ(ZUVOLVMVGSBEnum(&list), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(SyslogContains("Failed to get pv by doing '/sbin/vgs --noheading -o pv_name /dev/vg1 2>/dev/null'"));
}

TEST(LvmPVSBEnum, ListsEveryPVWithItsPool)
{
    Pools();
    LVM_PV_SB_LIST *list = nullptr;
    ASSERT_EQ(ZUVOLVMPVSBEnum(&list), 5);
    // The records are copied by value before the list is freed, so they stay usable, and the
    // checks do not depend on the order of the listing.
    std::map<std::string, LVM_PV_SB> byName;
    for (LVM_PV_SB_LIST *p = list; p != nullptr; p = p->pNext) {
        byName[p->pPV->szPVName] = *p->pPV;
    }
    ZUVOLVMPVSBListFree(list);
    // Equal names would fall together in the map, so five entries from five records mean that no
    // PV was listed twice.
    ASSERT_EQ(byName.size(), 5u);
    EXPECT_STREQ(byName["/dev/md3"].szVGPath, "/dev/vg2");
    EXPECT_STREQ(byName["/dev/md3"].szVGUUID, "VGUUID-vg2");
    // The count is that of the whole pool, so md3 shows 2 because md4 shares vg2; a PV without a
    // pool shows 0.
    EXPECT_EQ(byName["/dev/md3"].pvCount, 2);
    EXPECT_STREQ(byName["/dev/md5"].szVGPath, "/dev/vg10");
    EXPECT_STREQ(byName["/dev/md6"].szVGPath, "");
    EXPECT_STREQ(byName["/dev/md6"].szVGUUID, "");
    EXPECT_EQ(byName["/dev/md6"].pvCount, 0);
}

TEST(LvmPVParseLine, ReadsFieldsInTheirPlaces)
{
    // The fields are PV, VG, UUID and count, and only the PV name is required: missing ones end up
    // empty or 0. A count that is there must be a number, so x refuses the line. A VG name not of
    // the form vg and a number, such as data, leaves the path empty but keeps the UUID and the
    // count.
    struct Case {
        const char *line;
        int rc;
        const char *pv;
        const char *vg;
        const char *uuid;
        int count;
    } cases[] = {
        {"  /dev/md2|vg1|U-1|1\n", 0, "/dev/md2", "/dev/vg1", "U-1", 1},
        {"  /dev/md3|||0", 0, "/dev/md3", "", "", 0},
        {"  /dev/md3|data|U-2|2", 0, "/dev/md3", "", "U-2", 2},
        {"  /dev/md4", 0, "/dev/md4", "", "", 0},
        {"", -1, nullptr, nullptr, nullptr, 0},
        {"\n", -1, nullptr, nullptr, nullptr, 0},
        {" ", -1, nullptr, nullptr, nullptr, 0},
        {"  ", -1, nullptr, nullptr, nullptr, 0},
        {"  |vg1|U|1", -1, nullptr, nullptr, nullptr, 0},
        {"  /dev/md2|vg1|U|x", -1, nullptr, nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        // A new zeroed record for each line, so that a field left from the line before cannot pass
        // for this one's.
        LVM_PV_SB pv{};
        EXPECT_EQ(ZUVOLVMPVParseLine(c.line, &pv), c.rc) << c.line;
        if (c.rc == 0) {
            EXPECT_STREQ(pv.szPVName, c.pv) << c.line;
            EXPECT_STREQ(pv.szVGPath, c.vg) << c.line;
            EXPECT_STREQ(pv.szVGUUID, c.uuid) << c.line;
            EXPECT_EQ(pv.pvCount, c.count) << c.line;
        }
    }
    LVM_PV_SB pv{};
    // The device name has 135 characters (5 + 130) and does not fit the record, so the line is
    // refused, not shortened.
    std::string longName = "  /dev/" + std::string(130, 'm') + "|vg1|U|1";
    EXPECT_EQ(ZUVOLVMPVParseLine(longName.c_str(), &pv), -1);
    EXPECT_EQ(ZUVOLVMPVParseLine(nullptr, &pv), -1);
}

TEST(LvmLookups, UuidAndLVPathOfAPV)
{
    Pools();
    // md20 is listed before md2: a search by text would take its line for md2.
    AddPool("vg20", {{"/dev/md20", 64 * kMiB}}, {{"volume_20", 32 * kMiB}});
    char buf[256];
    ASSERT_EQ(ZUVOLVMLVUUIDGet("/dev/vg1/iscsi_2", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "LVUUID-vg1-iscsi_2");
    EXPECT_EQ(Calls("/sbin/lvs")[0], (Args{"--noheading", "-o", "lv_uuid", "/dev/vg1/iscsi_2"}));
    EXPECT_EQ(ZUVOLVMLVUUIDGet("/dev/vg1/nope", buf, sizeof buf), -1);
    // The UUID has 18 characters, too many for 8 bytes; a result that does not fit is an error and
    // not a cut string.
    char small[8];
    EXPECT_EQ(ZUVOLVMLVUUIDGet("/dev/vg1/iscsi_2", small, sizeof small), -1);
    EXPECT_EQ(ZUVOLVMLVUUIDGet(nullptr, buf, sizeof buf), -1);
    // Read straight after the null argument, because the error code is shared state that a later
    // call may change.
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);

    // md2 carries two LVs and the first one listed is given. md3 has a pool without LVs, md6 has
    // no pool and md9 is no PV, so none of them has a path. /dev/md begins every listed array's
    // name and must still match nothing.
    struct Case {
        const char *dev;
        int rc;
        const char *path;
    } cases[] = {{"/dev/md2", 0, "/dev/vg1/volume_1"}, {"/dev/md20", 0, "/dev/vg20/volume_20"},
                 {"/dev/md5", 0, "/dev/vg10/volume_1"}, {"/dev/md3", -1, nullptr},
                 {"/dev/md6", -1, nullptr},             {"/dev/md9", -1, nullptr},
                 {"/dev/md", -1, nullptr}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVOLVMGetLVPath(c.dev, buf, sizeof buf), c.rc) << c.dev;
        if (c.rc == 0) {
            EXPECT_STREQ(buf, c.path) << c.dev;
        }
    }
    EXPECT_EQ(ZUVOLVMGetLVPath("/dev/md2", small, sizeof small), -1);
    EXPECT_EQ(ZUVOLVMGetLVPath("/dev/md2", buf, 0), -1);
    // One listing holds PV, VG and LV names side by side, so a single run answers the lookup. Its
    // fields are split at a colon, unlike the bar in the listing of the groups.
    EXPECT_EQ(Calls("/sbin/pvs")[0], (Args{"-o", "pv_name,vg_name,lv_name,origin", "--noheading", "--separator", ":"}));
}

TEST(LvmPathParse, TakesPoolPathsApart)
{
    // Accepted is /dev/vg with a number, then nothing or a slash and one plain name. A trailing
    // slash, "..", a second slash, a sign, letters after the digits and a number too large for an
    // int are all refused, since these paths end up in removal commands.
    struct Case {
        const char *path;
        int rc;
        int num;
        const char *lv;
    } cases[] = {{"/dev/vg2/volume_3", 0, 2, "volume_3"}, {"/dev/vg2", 0, 2, ""}, {"/dev/vg10/iscsi_1", 0, 10, "iscsi_1"},
                 {"/dev/md2", -1, 0, nullptr},             {"/dev/vg", -1, 0, nullptr}, {"/dev/vgx", -1, 0, nullptr},
                 {"/dev/vg2abc", -1, 0, nullptr},          {"/dev/vg2/", -1, 0, nullptr}, {"/dev/vg1/..", -1, 0, nullptr},
                 {"/dev/vg1/a/b", -1, 0, nullptr},         {"/dev/vg-1", -1, 0, nullptr},
                 {"/dev/vg99999999999", -1, 0, nullptr}};
    for (const Case &c : cases) {
        LVM_VG_PATH p{};
        EXPECT_EQ(ZUVOLVMPathParse(c.path, &p), c.rc) << c.path;
        if (c.rc == 0) {
            EXPECT_EQ(p.vgNum, c.num) << c.path;
            // Path and name must both agree with the number: 10 gives /dev/vg10 and vg10, with no
            // digit lost.
            EXPECT_EQ(std::string(p.szVGPath), "/dev/vg" + std::to_string(c.num)) << c.path;
            EXPECT_EQ(std::string(p.szVGName), "vg" + std::to_string(c.num)) << c.path;
            EXPECT_STREQ(p.szLVName, c.lv) << c.path;
        }
    }
    EXPECT_TRUE(SyslogContains("Unsupported vg path: /dev/md2"));
}

TEST(LvmChanges, EachChangeShowsInTheNextListing)
{
    Pools();
    // This makes only a device; it becomes a PV with the create below, and without that step it
    // could not be seen in the listing.
    AddPvDevice("/dev/md7", 256 * kMiB);
    ASSERT_EQ(ZUVOLVMPVCreate("/dev/md7"), 0);
    EXPECT_NE(LvmListing({"pvs", "--noheading", "-o", "pv_name"}).find("/dev/md7"), std::string::npos);
    ASSERT_EQ(ZUVOLVMVGExpand("/dev/vg2", "/dev/md7"), 0);
    // 1024 MiB plus the new 256 MiB is 1280 MiB, or 1342177280 bytes, all free because vg2 has no
    // LV.
    EXPECT_EQ(VgLine("vg2"), "  vg2|1342177280|1342177280\n");
    ASSERT_EQ(ZUVOLVMLVExpand("/dev/vg1", "volume_1", 640), 0);
    // volume_1 now takes 640 MiB and iscsi_2 256 MiB, which leaves 128 MiB of 1024, or 134217728
    // bytes.
    EXPECT_EQ(VgLine("vg1"), "  vg1|1073741824|134217728\n");
    EXPECT_NE(ReadFile("/var/log/lv_log_expand").find("successfully resized"), std::string::npos);
    // A size of 0 means all the space there is: the command then carries -l100%VG in place of
    // --size, and volume_1 grows by the 128 MiB that were left.
    ASSERT_EQ(ZUVOLVMLVExpand("/dev/vg1", "volume_1", 0), 0);
    EXPECT_EQ(VgLine("vg1"), "  vg1|1073741824|0\n");
    ASSERT_EQ(ZUVOLVMLVRemove("/dev/vg1", "iscsi_2"), 0);
    EXPECT_FALSE(Exists("/dev/mapper/vg1-iscsi_2"));
    // Exactly the 256 MiB of iscsi_2 come back, 268435456 bytes, because volume_1 keeps its 768.
    EXPECT_EQ(VgLine("vg1"), "  vg1|1073741824|268435456\n");
    ASSERT_EQ(ZUVOLVMVGDeactivate("/dev/vg1"), 0);
    EXPECT_FALSE(Exists("/dev/mapper/vg1-volume_1"));
    // Without a path every group is activated; vgchange then gets no name at all.
    ASSERT_EQ(ZUVOLVMVGActivate(nullptr), 0);
    EXPECT_TRUE(Exists("/dev/mapper/vg1-volume_1"));
    EXPECT_TRUE(Exists("/dev/vg1/volume_1"));
    ASSERT_EQ(ZUVOLVMVGRemove("/dev/vg2"), 0);
    EXPECT_EQ(VgLine("vg2"), "");
    EXPECT_FALSE(Exists("/dev/vg2"));
    // md7 joined vg2 above and is free of it only since the group was removed, so this step comes
    // last.
    ASSERT_EQ(ZUVOLVMPVRemove("/dev/md7"), 0);
    EXPECT_EQ(LvmListing({"pvs", "--noheading", "-o", "pv_name"}).find("/dev/md7"), std::string::npos);
    ASSERT_EQ(ZUVOLVMPVScan(), 0);
    // Pins the full command lines and their order, so a changed flag shows here even if the
    // listings still agree.
    EXPECT_EQ(Changes(), (std::vector<std::string>{
                             "/sbin/pvcreate -ff -y --metadatasize 512K /dev/md7",
                             "/sbin/vgextend /dev/vg2 /dev/md7",
                             "/sbin/lvextend --alloc inherit /dev/vg1/volume_1 --size 640M",
                             "/sbin/lvextend --alloc inherit /dev/vg1/volume_1 -l100%VG",
                             "/sbin/lvremove -f /dev/vg1/iscsi_2",
                             "/sbin/vgchange -an /dev/vg1",
                             "/sbin/vgchange -ay",
                             "/sbin/vgremove -f /dev/vg2",
                             "/sbin/pvremove -ff -y /dev/md7",
                             "/sbin/lvm pvscan",
                         }));
}

TEST(LvmChanges, FailuresAreReportedWithTheCommand)
{
    Pools();
    // The calls run while the array is filled, from top to bottom, so all eight are done before
    // the first check. Each fails in the tool for a reason of its own: vg9 and md9 do not exist,
    // md3 already belongs to vg2, and 4096 MiB is more than vg1 has.
    struct Case {
        const char *what;
        int rc;
        const char *log;
    } cases[] = {
        {"activate", ZUVOLVMVGActivate("/dev/vg9"), "Failed to do '/sbin/vgchange -ay /dev/vg9 > /dev/null 2>&1'"},
        {"deactivate", ZUVOLVMVGDeactivate("/dev/vg9"), "Failed to do '/sbin/vgchange -an /dev/vg9 > /dev/null 2>&1'"},
        {"pvcreate", ZUVOLVMPVCreate("/dev/md9"),
         "Failed to '/sbin/pvcreate -ff -y --metadatasize 512K /dev/md9 > /dev/null 2>&1'"},
        {"pvremove", ZUVOLVMPVRemove("/dev/md9"), "Failed to pvremove '/dev/md9'"},
        {"vgextend", ZUVOLVMVGExpand("/dev/vg1", "/dev/md3"), "Failed to do '/sbin/vgextend /dev/vg1 /dev/md3 > /dev/null 2>&1'"},
        {"vgremove", ZUVOLVMVGRemove("/dev/vg9"), "Failed to vgremove '/dev/vg9'"},
        {"lvextend", ZUVOLVMLVExpand("/dev/vg1", "volume_1", 4096),
         "Failed to do '/sbin/lvextend --alloc inherit /dev/vg1/volume_1 --size 4096M > /var/log/lv_log_expand 2>&1'"},
        {"lvremove", ZUVOLVMLVRemove("/dev/vg1", "nope"), "Failed to lvremove /dev/vg1/nope"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.rc, -1) << c.what;
        EXPECT_TRUE(SyslogContains(c.log)) << c.what;
    }
    // A scan takes no name that could be wrong, so the tool itself is made to fail.
    FailLvmTool("pvscan");
    EXPECT_EQ(ZUVOLVMPVScan(), -1);
    EXPECT_TRUE(SyslogContains("Failed to '/sbin/lvm pvscan > /dev/null 2>&1', errno=[5]"));
}

TEST(LvmChanges, OutsideNamesNeverBecomeCommandsOrOtherPaths)
{
    Pools();
    // 128 characters are too many for an LV name; both remove and expand have to refuse it before
    // a command is built.
    std::string longName(128, 'l');
    // Each refused without running a tool.
    EXPECT_EQ(ZUVOLVMVGRemove("/dev/vg1/.."), -1);
    EXPECT_EQ(ZUVOLVMVGRemove("/dev/vg1 /tmp"), -1);
    EXPECT_EQ(ZUVOLVMVGRemove("/dev/vgx"), -1);
    EXPECT_EQ(ZUVOLVMVGRemove("/dev/vg"), -1);
    EXPECT_EQ(ZUVOLVMVGRemove(nullptr), -1);
    EXPECT_EQ(ZUVOLVMLVRemove("/dev/vg1", longName.c_str()), -1);
    EXPECT_EQ(ZUVOLVMLVExpand("/dev/vg1", longName.c_str(), 1), -1);
    EXPECT_EQ(ZUVOLVMPVCreate(nullptr), -1);
    // Has to be checked at this point, as the next call does reach a tool.
    EXPECT_TRUE(Changes().empty());
    EXPECT_TRUE(Exists("/dev/vg1/volume_1"));
    // A name full of shell text reaches the tool as one argument and nothing else.
    EXPECT_EQ(ZUVOLVMLVRemove("/dev/vg1", "x;touch /tmp/pwned"), -1);
    // One run with two arguments: the semicolon and the space stayed inside the path, and the -1
    // comes from lvremove, which knows no such LV.
    EXPECT_EQ(Calls("/sbin/lvremove"), (std::vector<Args>{{"-f", "/dev/vg1/x;touch /tmp/pwned"}}));
    EXPECT_FALSE(Exists("/tmp/pwned"));
}

TEST(LvmRemoveDev, RemovesTheNodesOfThatPoolOnly)
{
    Pools();
    // A node another program made, with shell text in its name.
    WriteFile("/dev/mapper/vg1-x$(touch .pwned)", "");
    ASSERT_EQ(ZUVOLVMRemoveDev("/dev/vg1"), 0);
    // vg10-volume_1 begins with vg1 too, but has no hyphen after it, so it must stay. Matching
    // without the hyphen would take away the nodes of another pool.
    EXPECT_EQ(ListDir("/dev/mapper"), (std::vector<std::string>{"vg10-volume_1"}));
    EXPECT_FALSE(Exists("/dev/vg1"));
    EXPECT_TRUE(Exists("/dev/vg10/volume_1"));
    EXPECT_FALSE(Exists("/.pwned"));
    EXPECT_FALSE(Exists("/dev/mapper/.pwned"));
    // Each node gets a dmsetup run of its own with the name as a single argument, so the text in
    // $( ) is not carried out.
    EXPECT_EQ(Calls("/sbin/dmsetup"), (std::vector<Args>{{"remove", "vg1-iscsi_2"},
                                                          {"remove", "vg1-volume_1"},
                                                          {"remove", "vg1-x$(touch .pwned)"}}));
    // A path that is no pool path has no nodes, which counts as success. One that starts as a pool
    // path but does not parse is an error.
    EXPECT_EQ(ZUVOLVMRemoveDev("/dev/md2"), 0);
    EXPECT_EQ(ZUVOLVMRemoveDev("/dev/vg10/.."), -1);
    EXPECT_TRUE(Exists("/dev/vg10/volume_1"));
    EXPECT_TRUE(Exists("/dev/mapper/vg10-volume_1")) << "an unparsable path removes no nodes";
    EXPECT_TRUE(SyslogContains("Failed to parse '/dev/vg10/..'"));
}

TEST(LvmRemove, RemovesThePoolItsPVsAndItsNodes)
{
    Pools();
    ZUVLSZLIST *pvs = ZUVLCSzListAlloc(256);
    ZUVLCSzListPush(&pvs, "/dev/md3");
    ZUVLCSzListPush(&pvs, "/dev/md4");
    EXPECT_EQ(ZUVOLVMRemove("/dev/vg2", pvs), 0);
    // The list stays with the caller, who frees it after the call.
    ZUVLCSzListFree(pvs);
    EXPECT_EQ(VgLine("vg2"), "");
    std::string pvList = LvmListing({"pvs", "--noheading", "-o", "pv_name"});
    EXPECT_EQ(pvList.find("/dev/md3"), std::string::npos);
    EXPECT_EQ(pvList.find("/dev/md4"), std::string::npos);
    // A VG that is already gone is only logged; the rest still runs.
    EXPECT_EQ(ZUVOLVMRemove("/dev/vg2", nullptr), 0);
    EXPECT_TRUE(SyslogContains("failed to remove VG /dev/vg2"));
    // The path is required, whereas the PV list may be null, as the call before shows.
    EXPECT_EQ(ZUVOLVMRemove(nullptr, nullptr), -1);
}

TEST(LvmRmLVPath, RemovesTheStackOnOnePV)
{
    Pools();
    zuvo::platform::SetSleepScale(1);
    AddPool("vg20", {{"/dev/md20", 64 * kMiB}}, {{"volume_20", 32 * kMiB}});
    // A mounted snapshot of volume_1, which the stand-in does not know as an LV.
    MountTmpfs("/tmp/snap", 1 * kMiB, "/dev/vg1/volume_1snap");
    ASSERT_EQ(ZUVOLVMRmLVPath("/dev/md2"), 0);
    // The stack comes down from the top: the mount, the snapshot, the volume, the group and last
    // the PV, as each rests on the one after it. iscsi_2 has no lvremove of its own; it goes with
    // the group.
    EXPECT_EQ(Changes(), (std::vector<std::string>{"/bin/umount -f -k /tmp/snap",
                                                   "/sbin/lvremove -f /dev/vg1/volume_1snap",
                                                   "/sbin/lvremove -f /dev/vg1/volume_1",
                                                   "/sbin/vgremove -f /dev/vg1",
                                                   "/sbin/pvremove -f /dev/md2"}));
    EXPECT_FALSE(Exists("/tmp/snap"));
    // The snapshot's failed removal is only logged. The steps after it still run and the result
    // stays 0.
    EXPECT_TRUE(SyslogContains("Failed to /sbin/lvremove -f /dev/vg1/volume_1snap > /dev/null 2>&1"));
    EXPECT_EQ(VgLine("vg1"), "");
    EXPECT_NE(VgLine("vg20"), "") << "md20 is not md2";
    EXPECT_NE(VgLine("vg10"), "");
}

TEST(LvmRmLVPath, PVWithoutLVOrVGLosesOnlyWhatItHas)
{
    Pools();
    EXPECT_EQ(ZUVOLVMRmLVPath("/dev/md3"), 0);
    // vg2 has no LV, so the work begins at the group; md3 itself is cleared once the group is
    // gone.
    EXPECT_EQ(Changes(), (std::vector<std::string>{"/sbin/vgremove -f /dev/vg2", "/sbin/pvremove -f /dev/md3"}));
    EXPECT_EQ(VgLine("vg2"), "");
    ClearSyslog();
    EXPECT_EQ(ZUVOLVMRmLVPath("/dev/md6"), 0);
    EXPECT_EQ(Changes().back(), "/sbin/pvremove -f /dev/md6");
    // Clearing the syslog does not clear the command record: two commands for md3 and one for md6
    // make 3. md9 is no PV and adds none below.
    EXPECT_EQ(Changes().size(), 3u);
    EXPECT_EQ(ZUVOLVMRmLVPath("/dev/md9"), 0) << "no PV";
    EXPECT_EQ(Changes().size(), 3u);
    EXPECT_EQ(ZUVOLVMRmLVPath(nullptr), -1);
}

TEST(LvmSpaceRemoveAll, RemovesPoolsOnTheAppliancesDisksAndEnds)
{
    // The port maps must be set before the removal, which takes only PVs on disks of a port: sda3
    // and sdq1 go, the arrays stay.
    SetPortMaps(0x30000, 0x10, 0xf);
    Pools();
    // sda3 carries a whole pool and sdq1 below a bare PV, so both kinds of leftover have to be
    // found.
    AddPool("vg3", {{"/dev/sda3", 128 * kMiB}}, {{"volume_3", 64 * kMiB}});
    AddOrphanPv("/dev/sdq1", 64 * kMiB);
    ASSERT_EQ(ZUVOLVMSpaceRemoveAll(), 0);
    EXPECT_EQ(VgLine("vg3"), "");
    std::string pvList = LvmListing({"pvs", "--noheading", "-o", "pv_name"});
    EXPECT_EQ(pvList.find("/dev/sda3"), std::string::npos);
    EXPECT_EQ(pvList.find("/dev/sdq1"), std::string::npos);
    EXPECT_NE(pvList.find("/dev/md2"), std::string::npos) << "arrays are no disks of a port";
    EXPECT_NE(VgLine("vg1"), "");
}

TEST(LvmSpaceRemoveAll, RemovalsThatKeepFailingEndTheWork)
{
    SetPortMaps(0x30000, 0x10, 0xf);
    Pools();
    AddOrphanPv("/dev/sdb3", 64 * kMiB);
    FailLvmTool("pvremove");
    EXPECT_EQ(ZUVOLVMSpaceRemoveAll(), -1);
    // The PV is still listed after the failed removal, so repeating until none is left would not
    // end; a single recorded run shows that the work stops at the first failure.
    EXPECT_EQ(Calls("/sbin/pvremove").size(), 1u);
    // With the scan failing as well, the result must still be -1 and the call must still return.
    FailLvmTool("pvscan");
    EXPECT_EQ(ZUVOLVMSpaceRemoveAll(), -1);
}

TEST(LvmRecords, AllocationsChainsAndHolders)
{
    LVM_LV_INFO *chain = nullptr;
    for (const char *name : {"volume_1", "iscsi_2", "volume_3"}) {
        LVM_LV_INFO *lv = ZUVOLVMLVInfoAlloc();
        ASSERT_NE(lv, nullptr);
        std::snprintf(lv->szName, sizeof lv->szName, "%s", name);
        lv->pNext = lv;  // whatever it held, the chain ends with it
        ASSERT_EQ(ZUVOLVMLVInfoPush(&chain, lv), 0);
    }
    // The refused null leaves the chain as it was: the copy made next still has all three names.
    EXPECT_EQ(ZUVOLVMLVInfoPush(&chain, nullptr), -1);
    LVM_LV_INFO *copy = ZUVOLVMLVInfoDup(chain);
    std::vector<std::string> names;
    for (LVM_LV_INFO *p = copy; p != nullptr; p = p->pNext) {
        names.emplace_back(p->szName);
        EXPECT_NE(p, chain);
    }
    // Push adds at the tail, so the names come out in the order they went in, and the copy keeps
    // that order.
    EXPECT_EQ(names, (std::vector<std::string>{"volume_1", "iscsi_2", "volume_3"}));
    EXPECT_EQ(ZUVOLVMLVInfoDup(nullptr), nullptr);
    // Only the copy is freed; the original chain is still needed for the group below.
    ZUVOLVMLVInfoFree(copy);

    LVM_VG_INFO *vg = ZUVOLVMVGInfoAlloc();
    ASSERT_NE(vg, nullptr);
    ASSERT_NE(vg->pPVList, nullptr);
    EXPECT_EQ(vg->refCount, 0);
    // The group takes the chain over, so the test does not free it separately after the last
    // release.
    vg->pLVList = chain;
    vg->refCount = 2;
    // With 2 holders the release only counts down and gives the same record back. The next one
    // finds 1, frees the record and gives null, so the caller must go on with the returned
    // pointer.
    EXPECT_EQ(ZUVOLVMVGInfoRelease(vg), vg);
    EXPECT_EQ(vg->refCount, 1);
    EXPECT_EQ(ZUVOLVMVGInfoRelease(vg), nullptr) << "1 is the last holder";
    EXPECT_EQ(ZUVOLVMVGInfoRelease(ZUVOLVMVGInfoAlloc()), nullptr) << "so is 0";
    EXPECT_EQ(ZUVOLVMVGInfoRelease(nullptr), nullptr);

    LVM_VG_SB *sb = ZUVOLVMVGSBAlloc();
    ASSERT_NE(sb, nullptr);
    EXPECT_NE(sb->pPVList, nullptr);
    ZUVOLVMVGSBFree(sb);
    LVM_PV_SB_LIST *pvs = nullptr;
    EXPECT_EQ(ZUVOLVMPVSBListPush(&pvs, nullptr), -1);
    // The list keeps this very record and not a copy, so it comes from the heap and is left to the
    // list's free at the end.
    auto *pv = static_cast<LVM_PV_SB *>(calloc(1, sizeof(LVM_PV_SB)));
    ASSERT_EQ(ZUVOLVMPVSBListPush(&pvs, pv), 0);
    EXPECT_EQ(pvs->pPV, pv);
    ZUVOLVMPVSBListFree(pvs);
}

}  // namespace
