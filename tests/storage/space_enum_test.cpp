/*
 * Sets up a sandboxed appliance and checks what ZUVOSpaceInfoEnum reports about it. The string
 * builders assemble map XML that WriteMap stores at a fixed path, while fixtures supply the
 * arrays, volume groups, build files and layer lines that the listing combines with the map.
 * Listing makes the call in its constructor and frees the chain in its destructor, so record
 * pointers taken from it die with it. Tests talk to the library through these fixed sandbox paths,
 * so arrays and files must be in place before a Listing is constructed. The closing tests cover
 * disk-list classification, pushing onto a record list, and the mount information derived from the
 * spaces.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space.h"

using namespace zuvo::test;

namespace {

// Unsigned and 64 bits wide because the products go past a signed 32-bit int: 2048 * kMiB is
// 2147483648.
constexpr uint64_t kMiB = 1048576;

// Map documents, one space element at a time.
std::string Raid(const std::string &path, const std::string &level)
{
    // substr(5) drops the leading "/dev/", so "/dev/md2" gets the UUID "uuid-of-md2". The path
    // must therefore start with "/dev/".
    return "<raid path=\"" + path + "\" uuid=\"uuid-of-" + path.substr(5) + "\" level=\"" + level +
           "\" version=\"1.2\"></raid>";
}

// The one path serves as the space, and again as the volume's dev_path, because a plain volume
// sits directly on its array. The raids text goes in as it is, so several Raid() results can be
// joined.
std::string VolumeSpace(const std::string &path, const std::string &volume, const std::string &raids)
{
    return "<space path=\"" + path + "\" reference=\"" + volume + "\" ><device>" + raids +
           "</device><reference><volume path=\"" + volume + "\" dev_path=\"" + path +
           "\"></volume></reference></space>\n";
}

// Takes the bare group name and adds "/dev/" itself. Empty volumes and targets give a pool without
// LVs. The total size is fixed at 3000000000 whatever AddPool builds, which lets a test tell a
// size taken from the map from one taken from the LVM fixture.
std::string PoolSpace(const std::string &vg, const std::string &raids, const std::string &volumes,
                      const std::string &targets, const std::string &status = "normal")
{
    return "<space path=\"/dev/" + vg + "\" reference=\"@storage_pool\" ><device><lvm path=\"/dev/" + vg +
           "\" uuid=\"uuid-of-" + vg + "\" designed_pv_counts=\"2\" status=\"" + status +
           "\" total_size=\"3000000000\" free_size=\"0\" pe_size=\"4194304\"><raids>" + raids +
           "</raids></lvm></device><reference><volumes>" + volumes + "</volumes><iscsitrgs>" + targets +
           "</iscsitrgs></reference></space>\n";
}

// The tag must suit the list it is put in: "volume" for the volumes argument of PoolSpace,
// "iscsitrg" for its targets.
std::string Lv(const char *tag, const std::string &path, const std::string &dev)
{
    return std::string("<") + tag + " path=\"" + path + "\" dev_path=\"" + dev + "\"></" + tag + ">";
}

// Writes the complete document, so all the spaces of a test have to be passed in one call. Their
// order matters, since the expected listings follow it.
void WriteMap(const std::string &spaces)
{
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n");
}

// A four-bay main unit (sda to sdd) with an expansion unit behind each of its eSATA ports sde and sdf.
void Disks()
{
    SetPortMaps(0x30000, 0x30, 0xf);
    // sdea and sdeb share one unit and sdfa sits on the other. The container tests rely on this:
    // sdea with sdeb stays within a unit, sdea with sdfa crosses two.
    AddScsiHost(3, {{"zuvo_device_list", "/dev/sdea,/dev/sdeb"}});
    AddScsiHost(4, {{"zuvo_device_list", "/dev/sdfa"}});
    SetRaidSupport(true);
}

// The listing of a filter, freed with the holder.
struct Listing {
    SPACE_INFO *list = nullptr;
    // Starts at a value that is neither a count nor the -1 of a failed call.
    int count = -2;
    explicit Listing(const SPACE_FILTER &filter) { count = ZUVOSpaceInfoEnum(&filter, &list); }
    // A zeroed filter sets no criterion, so this form lists every space.
    Listing() : Listing(SPACE_FILTER{}) {}
    // Also runs for an empty or failed listing, where list is still null.
    ~Listing() { ZUVOSpaceInfoListFree(list); }
    // The pointers are borrowed from the chain and keep its order, so r[0] is the first record
    // listed. They must not be freed or used after the holder is gone.
    std::vector<const SPACE_INFO *> records() const
    {
        std::vector<const SPACE_INFO *> v;
        for (const SPACE_INFO *p = list; p; p = p->pNext) {
            v.push_back(p);
        }
        return v;
    }
    // Copies the paths into strings, so the result may outlive the holder.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> v;
        for (const SPACE_INFO *p : records()) {
            v.push_back(p->szPath);
        }
        return v;
    }
};

// A missing /tmp/space and an empty one both count as zero spaces, not as an error. Compare
// UnreadableMapFailsTheListing, where a map that exists but is broken gives -1.
TEST(SpaceEnum, NothingOnTheApplianceListsNothing)
{
    Listing none;
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.list, nullptr);
    MakeDirs("/tmp/space");
    Listing emptyDir;
    EXPECT_EQ(emptyDir.count, 0);

    // The output pointer must be null on entry. A call with a record already in it is refused, and
    // that record still belongs to the caller, who frees it below.
    SPACE_INFO *held = ZUVOSpaceInfoAlloc();
    SPACE_FILTER f{};
    EXPECT_EQ(ZUVOSpaceInfoEnum(&f, &held), -1);
    // emptyDir.list is null at this point, so the missing filter is the sole reason for the
    // refusal.
    EXPECT_EQ(ZUVOSpaceInfoEnum(nullptr, &emptyDir.list), -1);
    ZUVOSpaceInfoListFree(held);
}

TEST(SpaceEnum, VolumeOnAMirror)
{
    Disks();
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    WriteMap(VolumeSpace("/dev/md2", "/volume1", Raid("/dev/md2", "raid1")));
    Listing l;
    ASSERT_EQ(l.count, 1);
    const SPACE_INFO *s = l.list;
    EXPECT_STREQ(s->szPath, "/dev/md2");
    EXPECT_STREQ(s->szReference, "/volume1");
    EXPECT_STREQ(s->szPoolPath, "/dev/md2");
    EXPECT_EQ(s->type, ZUVO_SPACE_TYPE_VOLUME);
    EXPECT_EQ(s->raidLayout, ZUVO_SPACE_LAYOUT_RAID);
    // A mirror under the plain RAID layout still reports 0 here, whereas the KZR pool further down
    // reports 1.
    EXPECT_EQ(s->redundancy, 0);
    EXPECT_EQ(s->status.status, 0);
    EXPECT_EQ(s->status.activity, ZUVO_SPACE_ACTIVITY_IDLE);
    EXPECT_EQ(s->status.task, -1);
    EXPECT_EQ(s->containerType, ZUVO_SPACE_CONTAINER_INTERNAL);
    // 1073741824 bytes. The map text for a plain volume carries no size, so this has to come from
    // the array.
    EXPECT_EQ(s->devSize, 1048576ull * 1024);
    ASSERT_NE(s->pRAIDList, nullptr);
    EXPECT_STREQ(s->pRAIDList->pInfo->szUUID, "uuid-of-md2");  // the map's, not the kernel's
    // No layer file was written, so there is no device above the array.
    EXPECT_STREQ(s->szTopDev, "");

    SPACE_INFO *got = nullptr;
    EXPECT_EQ(ZUVOSpaceInfoGet("/dev/md2", &got), 1);
    ZUVOSpaceInfoListFree(got);
    // Cleared after the free so that the null check below proves that a miss, which returns 0,
    // leaves the pointer unset.
    got = nullptr;
    EXPECT_EQ(ZUVOSpaceInfoGet("/dev/md9", &got), 0);
    EXPECT_EQ(got, nullptr);
}

// The state of the arrays decides the status word, the activity and the task.
TEST(SpaceEnum, ArrayStatesGiveStatusActivityAndTask)
{
    // In the rows, an array with nothing running expects activity 1, task -1 and no progress. One
    // with work under way expects activity 2 and a task that names the work: 12 for the resync, 13
    // for the rebuild, 14 for the disk copy. The status word is independent of that: the parity
    // rebuild is busy and still has status 2.
    struct Case {
        const char *name;
        md::Array array;
        const char *action, *completed;
        int status, activity, task;
        unsigned long long done, total;
        bool copying = false;  // a whole-disk copy onto the array runs, its progress in bytes
    } cases[] = {
        {"degraded mirror", MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}), "idle", "none", 2, 1, -1, 0, 0},
        {"mirror resync", MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}), "resync",
         "100 / 400", 0, 2, 12, 100, 400},
        {"parity rebuild", MdArray(2, "raid5", 3, {{"sda3"}, {"sdb3", "in_sync", "1"}, {"sdc3", "spare", "2"}}),
         "recover", "50 / 200", 2, 2, 13, 50, 200},
        {"stripe lost a member", MdArray(2, "raid0", 2, {{"sda3", "in_sync", "0"}}), "idle", "none", 1, 1, -1, 0,
         0},
        {"disk copy onto a stripe", MdArray(2, "raid0", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}),
         "idle", "none", 0, 2, 14, 1, 4, true},
    };
    Disks();
    // The cases share one sandbox and reuse md2, so each pass has to set the array, its sync
    // state, the copy file and the map again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AddRaid(c.array);
        SetMdSync(2, c.action, c.completed);
        const std::string copy = "/tmp/zuvodd.md2." + std::to_string(getpid());
        // Removed before every case, so a copy's progress cannot leak into a case that has none,
        // whatever order the rows are in.
        unlink(copy.c_str());
        if (c.copying) {
            // The record is expected to say 1 of 4, which is both byte counts divided by 1048576.
            WriteFile(copy, "1048576/4194304\n");
        }
        WriteMap(VolumeSpace("/dev/md2", "/volume1", Raid("/dev/md2", c.array.level)));
        Listing l;
        ASSERT_EQ(l.count, 1);
        EXPECT_EQ(l.list->status.status, c.status);
        EXPECT_EQ(l.list->status.activity, c.activity);
        EXPECT_EQ(l.list->status.task, c.task);
        EXPECT_EQ(l.list->status.progressDone, c.done);
        EXPECT_EQ(l.list->status.progressTotal, c.total);
    }
}

// ASSERT macros need a void function, and a failure here ends this helper but not the test that
// called it.
void PoolVg1()
{
    Disks();
    InstallLvmTools();
    AddRaid(MdArray(3, "raid5", 3, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}, {"sdc5", "in_sync", "2"}}));
    AddRaid(MdArray(4, "raid1", 2, {{"sdd5", "in_sync", "0"}, {"sdea5", "in_sync", "1"}}));
    AddPool("vg1", {{"/dev/md3", 2048 * kMiB}, {"/dev/md4", 1024 * kMiB}},
            {{"volume_1", 512 * kMiB}, {"iscsi_1", 256 * kMiB}});
    // The LVs' device-mapper nodes answer their sizes.
    ASSERT_EQ(truncate("/dev/mapper/vg1-volume_1", 512 * kMiB), 0);
    ASSERT_EQ(truncate("/dev/mapper/vg1-iscsi_1", 256 * kMiB), 0);
    // md3 has to come first: the redundancy the pool test expects is taken from the first array,
    // the RAID 5.
    WriteMap(PoolSpace("vg1", Raid("/dev/md3", "raid5") + Raid("/dev/md4", "raid1"),
                       Lv("volume", "/volume1", "/dev/vg1/volume_1"),
                       Lv("iscsitrg", "iqn.2026-01.com.zuvo:t1", "/dev/vg1/iscsi_1")));
}

TEST(SpaceEnum, PoolListsItsLVsThenItself)
{
    PoolVg1();
    Listing l;
    ASSERT_EQ(l.count, 3);
    // Volumes come before iSCSI targets, and the pool follows its LVs although its element
    // encloses them in the map.
    EXPECT_EQ(l.paths(), (std::vector<std::string>{"/dev/vg1/volume_1", "/dev/vg1/iscsi_1", "/dev/vg1"}));
    auto r = l.records();
    EXPECT_EQ(r[0]->type, ZUVO_SPACE_TYPE_VOLUME);
    EXPECT_STREQ(r[0]->szReference, "/volume1");
    EXPECT_STREQ(r[0]->szPoolPath, "/dev/vg1");
    EXPECT_EQ(r[0]->devSize, 512 * kMiB);
    EXPECT_EQ(r[1]->type, ZUVO_SPACE_TYPE_ISCSI);
    EXPECT_STREQ(r[1]->szReference, "iqn.2026-01.com.zuvo:t1");
    EXPECT_EQ(r[2]->type, ZUVO_SPACE_TYPE_POOL);
    // The map gives "@storage_pool" as the reference, but the listed pool carries its own path
    // instead.
    EXPECT_STREQ(r[2]->szReference, "/dev/vg1");
    // The map's total_size, not the 3072 MiB of the two PVs. The LVs above report the sizes of
    // their device nodes.
    EXPECT_EQ(r[2]->devSize, 3000000000ull);
    // Members of partition 5 on a VG: the KZR layout; a first array of RAID 5 gives redundancy 1.
    for (const SPACE_INFO *s : r) {
        EXPECT_EQ(s->raidLayout, ZUVO_SPACE_LAYOUT_KZR);
        EXPECT_EQ(s->redundancy, 1);
        EXPECT_EQ(s->containerType, ZUVO_SPACE_CONTAINER_CROSS);  // sdea is on an expansion unit
    }
    // The LVs share one copy of the volume group and of the arrays, counted for both holders; the listing
    // is freed without a double free (the sanitizers watch).
    EXPECT_EQ(r[0]->pVG, r[1]->pVG);
    EXPECT_EQ(r[0]->pRAIDList, r[1]->pRAIDList);
    // The pool holds a copy of its own, which is why the count below is 2 and not 3.
    EXPECT_NE(r[0]->pVG, r[2]->pVG);
    EXPECT_EQ(r[0]->pVG->refCount, 2);
    EXPECT_EQ(r[0]->pRAIDList->sharing, 2);
    EXPECT_EQ(r[0]->pVG->pLVList->size, 512 * kMiB);
}

// What a holder sees of an array: the record as the kernel gives it, members in its order.
std::string ArrayText(const RAID_INFO *a)
{
    // Flattening a record into one string lets a single comparison cover all these fields, and a
    // mismatch prints both versions in full.
    std::string t = std::string(a->szPath) + " uuid=" + a->szUUID + " level=" + std::to_string(a->level) +
                    " status=" + std::to_string(a->status) + " size=" + std::to_string(a->size) +
                    " component=" + std::to_string(a->componentSize) + " disks=" + std::to_string(a->raidDisks) +
                    "/" + std::to_string(a->activeDisks) + "/" + std::to_string(a->spareDisks) +
                    " rebuild=" + std::to_string(a->rebuild.state) + ":" + std::to_string(a->rebuild.done) + "/" +
                    std::to_string(a->rebuild.total) + " members:";
    for (const RAID_DISK *d = a->pDisks; d != nullptr; d = d->next) {
        t += std::string(" ") + d->szPath + "=" + std::to_string(d->state) + "@" + std::to_string(d->slot);
    }
    return t;
}

// Gives one text per array in list order, so comparing two results checks the order as well as the
// contents.
std::vector<std::string> ArrayTexts(const RAID_INFO_LIST *list)
{
    std::vector<std::string> v;
    for (const RAID_INFO_LIST *n = list; n != nullptr; n = n->next) {
        v.push_back(ArrayText(n->pInfo));
    }
    return v;
}

// The LVs' shared arrays are what reading the pool's arrays again gives: same records, members in the
// kernel's order, arrays in the order a second reading of the pool's list gives (each reading links every
// array after the first node, so the two orders differ).
TEST(SpaceEnum, PoolLVsHoldTheArraysAsASecondReadingGivesThem)
{
    Disks();
    InstallLvmTools();
    AddRaid(MdArray(3, "raid5", 3, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}, {"sdc5", "in_sync", "2"}}));
    AddRaid(MdArray(4, "raid1", 2, {{"sdd5", "in_sync", "0"}, {"sdea5", "faulty", "1"}}));
    // With no member in slot 0 and a spare that has no slot, and with the faulty member of md4
    // above, the member comparison covers more than healthy disks.
    AddRaid(MdArray(5, "raid1", 2, {{"sdeb5", "in_sync", "1"}, {"sdfa5", "spare", "none"}}));
    // Three arrays are the fewest that show the order. Linking each one after the first node turns
    // 3, 4, 5 into 3, then 3, 4, then 3, 5, 4; with two arrays both orders would be the same.
    AddPool("vg1", {{"/dev/md3", 2048 * kMiB}, {"/dev/md4", 1024 * kMiB}, {"/dev/md5", 1024 * kMiB}},
            {{"volume_1", 512 * kMiB}, {"iscsi_1", 256 * kMiB}});
    ASSERT_EQ(truncate("/dev/mapper/vg1-volume_1", 512 * kMiB), 0);
    ASSERT_EQ(truncate("/dev/mapper/vg1-iscsi_1", 256 * kMiB), 0);
    WriteMap(PoolSpace("vg1", Raid("/dev/md3", "raid5") + Raid("/dev/md4", "raid1") + Raid("/dev/md5", "raid1"),
                       Lv("volume", "/volume1", "/dev/vg1/volume_1"),
                       Lv("iscsitrg", "iqn.2026-01.com.zuvo:t1", "/dev/vg1/iscsi_1")));
    std::vector<std::string> fresh;
    for (const char *path : {"/dev/md3", "/dev/md4", "/dev/md5"}) {
        RAID_INFO *a = nullptr;
        ASSERT_EQ(ZUVORAIDInfoGet(path, &a), 1);
        std::string uuid = std::string("uuid-of-") + (path + 5);
        // The listing carries the map's UUID while this direct read carries the kernel's, so it is
        // replaced before the texts are compared. path + 5 skips "/dev/", as Raid() does.
        std::snprintf(a->szUUID, sizeof a->szUUID, "%s", uuid.c_str());
        fresh.push_back(ArrayText(a));
        ZUVORAIDInfoFree(a);
    }
    Listing l;
    ASSERT_EQ(l.count, 3);
    auto r = l.records();
    EXPECT_EQ(ArrayTexts(r[2]->pRAIDList), fresh);
    // The pool keeps the map's order md3, md4, md5; the LVs' shared list runs md3, md5, md4.
    EXPECT_EQ(ArrayTexts(r[0]->pRAIDList), (std::vector<std::string>{fresh[0], fresh[2], fresh[1]}));
    EXPECT_EQ(r[0]->pRAIDList, r[1]->pRAIDList);
    EXPECT_EQ(r[0]->pRAIDList->sharing, 2);
}

TEST(SpaceEnum, FiltersOfPoolsAndReferences)
{
    PoolVg1();
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    std::string map = ReadFile("/tmp/space/space_mapping.xml");
    // The blank in "<space " matters, because the root element "<spaces>" begins with the same
    // letters. Inserting there puts md2 and md9 ahead of the pool, which fixes the order of the
    // expected paths. md9 has no devices and exists to carry the reference "/dev/vg1", the same
    // text the listed pool has as its reference.
    map.insert(map.find("<space "), VolumeSpace("/dev/md2", "/volume2", Raid("/dev/md2", "raid1")) +
                                       "<space path=\"/dev/md9\" reference=\"/dev/vg1\" ></space>\n");
    WriteFile("/tmp/space/space_mapping.xml", map);
    // Static so that the lambdas below can take the address without a capture; a lambda with a
    // capture would not convert to the plain function pointer in Case. The filter stores that
    // address, so the value must also outlive the lambda call.
    static const int pool = ZUVO_SPACE_TYPE_POOL;
    static const int idle = ZUVO_SPACE_ACTIVITY_IDLE;
    // Some rows separate a pool from its LVs: the pool path selects the LVs without the pool,
    // while the VG UUID selects the pool without the LVs.
    struct Case {
        const char *name;
        void (*set)(SPACE_FILTER &);
        std::vector<std::string> paths;
    } cases[] = {
        {"pool path", [](SPACE_FILTER &f) { f.szPoolPath = "/dev/vg1"; }, {"/dev/vg1/volume_1", "/dev/vg1/iscsi_1"}},
        {"reference of an LV", [](SPACE_FILTER &f) { f.szReference = "/volume1"; }, {"/dev/vg1/volume_1"}},
        {"reference never a pool", [](SPACE_FILTER &f) { f.szReference = "/dev/vg1"; }, {"/dev/md9"}},
        {"type mask", [](SPACE_FILTER &f) { f.pTypeMask = &pool; }, {"/dev/vg1"}},
        {"RAID path", [](SPACE_FILTER &f) { f.szRAIDPath = "/dev/md2"; }, {"/dev/md2"}},
        // A member device matches by its disk: sdb also holds sdb5 of vg1.
        {"member device", [](SPACE_FILTER &f) { f.szMemberDev = "/dev/sdb3"; }, {"/dev/md2", "/dev/vg1"}},
        {"VG UUID", [](SPACE_FILTER &f) { f.szVGUUID = "uuid-of-vg1"; }, {"/dev/vg1"}},
        {"activity and path",
         [](SPACE_FILTER &f) {
             f.pActivity = &idle;
             f.szSpacePath = "/dev/md2";
         },
         {"/dev/md2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed for every case, so no criterion carries over from the one before.
        SPACE_FILTER filter{};
        c.set(filter);
        Listing l(filter);
        EXPECT_EQ(l.paths(), c.paths);
        EXPECT_EQ(l.count, static_cast<int>(c.paths.size()));
    }
}

TEST(SpaceEnum, LayoutsOfExpansionUnitArraysAndSingleDisks)
{
    Disks();
    AddRaid(MdArray(101, "raid1", 2, {{"sdq3", "in_sync", "0"}, {"sdr3", "in_sync", "1"}}));
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    // The disk is 64 MiB and its partition 32 MiB; the size expected below is the partition's,
    // since the space is on sdc3.
    AddDisk("sdc", 64 * kMiB);
    AddPartition("sdc", 3, 32 * kMiB);
    InstallLvmTools();
    // One array on expansion unit disks and one on internal disks make the mixed layout. The pool
    // has no LVs, so it adds a single record to the listing.
    AddPool("vg2", {{"/dev/md101", 1024 * kMiB}, {"/dev/md2", 1024 * kMiB}});
    WriteMap(VolumeSpace("/dev/md101", "/volumeX1", Raid("/dev/md101", "raid1")) +
             PoolSpace("vg2", Raid("/dev/md101", "raid1") + Raid("/dev/md2", "raid1"), "", "") +
             "<space path=\"/dev/sdc3\" reference=\"@unused\" ></space>\n");
    Listing l;
    ASSERT_EQ(l.count, 3);
    auto r = l.records();
    EXPECT_EQ(r[0]->raidLayout, ZUVO_SPACE_LAYOUT_EBOX_OLD);
    EXPECT_EQ(r[1]->raidLayout, ZUVO_SPACE_LAYOUT_EBOX_MIXED);
    EXPECT_EQ(r[2]->raidLayout, ZUVO_SPACE_LAYOUT_SINGLE);
    EXPECT_EQ(r[2]->containerType, ZUVO_SPACE_CONTAINER_INTERNAL);
    EXPECT_EQ(r[2]->devSize, 32 * kMiB);
    // The caller owns the returned string and releases it with free(). A space with neither array
    // nor volume group answers with its path; the pool below answers with the UUID of its group.
    char *uuid = ZUVOSpaceUUIDGet(r[2]);
    EXPECT_STREQ(uuid, "/dev/sdc3");
    free(uuid);
    uuid = ZUVOSpaceUUIDGet(r[1]);
    EXPECT_STREQ(uuid, "uuid-of-vg2");
    free(uuid);
}

void BuildFile(int pid, int seq, const std::string &lines)
{
    // The builder's pid is part of the file name, followed by a sequence number, so one process
    // can have several build files.
    WriteFile("/tmp/space/space_building_" + std::to_string(pid) + "_" + std::to_string(seq), lines);
}

TEST(SpaceEnum, BuildFileOfANewVolumeWithASpare)
{
    Disks();
    // Nothing in the map or among the arrays describes this volume, so the whole record comes from
    // the file. With is_add_spare set, the last of the three disks becomes the spare, which leaves
    // an array of two.
    BuildFile(getpid(), 1,
              "pid=" + std::to_string(getpid()) +
                  "\nspace_type=1\npath=/volume2\ndevice_type=2\nbuild_task=1\nstep=1\nraid_level=2\n"
                  "disks=/dev/sda3,/dev/sdb3,/dev/sdc3\nis_add_spare=1\n");
    BuildFile(999999, 3, "space_type=1\npath=/volume3\nbuild_task=1\n");  // its builder is gone
    BuildFile(getpid(), 2, "");  // made, not written yet
    Listing l;
    ASSERT_EQ(l.count, 1);
    const SPACE_INFO *s = l.list;
    EXPECT_STREQ(s->szReference, "/volume2");
    EXPECT_EQ(s->status.activity, ZUVO_SPACE_ACTIVITY_BUILDING);
    EXPECT_EQ(s->status.status, 0);
    EXPECT_EQ(s->status.task, 1);
    EXPECT_EQ(s->status.pid, getpid());
    ASSERT_NE(s->pRAIDList, nullptr);
    const RAID_INFO *array = s->pRAIDList->pInfo;
    EXPECT_EQ(array->level, ZUVO_RAID_LEVEL_1);
    EXPECT_EQ(array->raidDisks, 2);
    std::vector<std::string> members;
    for (const RAID_DISK *d = array->pDisks; d; d = d->next) {
        members.push_back(std::string(d->szPath) + ":" + std::to_string(d->state));
    }
    // The members come back in the reverse of the file's order, with the spare, sdc3, first and in
    // state 16.
    EXPECT_EQ(members, (std::vector<std::string>{"/dev/sdc3:16", "/dev/sdb3:1", "/dev/sda3:1"}));
    // The listing also cleans up: it deletes the file whose builder has gone.
    EXPECT_FALSE(Exists("/tmp/space/space_building_999999_3"));
}

TEST(SpaceEnum, BuildStepsGiveTheirProgress)
{
    zuvo::platform::SetSleepScale(0);
    Disks();
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    SetMdSync(2, "resync", "30 / 90");
    WriteFile("/tmp/mkfs.progress.md2", "120/4000\n");
    // The fraction is cut off, not rounded: 37.9 is reported as 37 of 100.
    WriteFile("/tmp/resize2fs.progress.md2", "37.9\n");
    InstallTool("/bin/ps", ToolAnswer("  PID COMMAND\n   77 resize2fs /dev/md2\n"));
    // The step chooses where progress is read from. Step 3 takes the array's resync (30 of 90),
    // step 6 the mkfs file (120 of 4000) and step 7 the resize2fs file. Step 8 gives 1 with a
    // total of 0, and steps 14 and 20 give none.
    struct Case {
        int step;
        unsigned long long done, total;
    } cases[] = {{3, 30, 90}, {6, 120, 4000}, {7, 37, 100}, {8, 1, 0}, {14, 0, 0}, {20, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        // The same pid and sequence number overwrite the file of the previous step, so one build
        // is seen at a time. The md2 in building_devices is the name that the progress files above
        // end in.
        BuildFile(getpid(), 1,
                  "space_type=4\npath=/dev/vg3\nbuild_task=2\nbuilding_devices=/dev/md2\nstep=" +
                      std::to_string(c.step) + "\n");
        Listing l;
        ASSERT_EQ(l.count, 1);
        EXPECT_STREQ(l.list->szPath, "/dev/vg3");
        EXPECT_EQ(l.list->status.step, c.step);
        EXPECT_EQ(l.list->status.progressDone, c.done);
        EXPECT_EQ(l.list->status.progressTotal, c.total);
    }
}

TEST(SpaceEnum, BuildingOverAListedSpaceTakesItsStatusBlock)
{
    Disks();
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));  // degraded: status 2
    WriteMap(VolumeSpace("/dev/md2", "/volume1", Raid("/dev/md2", "raid1")));
    struct Case {
        int task;
        int status;
    } cases[] = {{3, 8}, {5, 2}};  // only a positive status word replaces the listed one
    for (const Case &c : cases) {
        SCOPED_TRACE(c.task);
        // The building device is the path of the listed volume, so the two are merged and the
        // count stays 1 instead of the build adding a second record.
        BuildFile(getpid(), 1, "space_type=1\npath=/volume1\nbuilding_devices=/dev/md2\nbuild_task=" + std::to_string(c.task) +
                                   "\nstep=9\n");
        Listing l;
        ASSERT_EQ(l.count, 1);
        EXPECT_EQ(l.list->status.activity, ZUVO_SPACE_ACTIVITY_BUILDING);
        EXPECT_EQ(l.list->status.task, c.task);
        EXPECT_EQ(l.list->status.progressDone, 1u);
        EXPECT_EQ(l.list->status.status, c.status);
    }
}

TEST(SpaceEnum, LayersGiveTopAndSnapshotDevicesAndFindTheSpace)
{
    Disks();
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    WriteMap(VolumeSpace("/dev/md2", "/volume1", Raid("/dev/md2", "raid1")));
    // The first three lines are malformed on purpose: they must be passed over without hiding the
    // good line that follows.
    WriteFile("/tmp/vspace_layer.status",
              "x=\n=\nshort\n"
              "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/origin,REFERENCE:/volume1\"\n");
    // Any name on the layer line finds the space: the array, a device above it, or the volume's
    // reference. The record found still has the array as its path.
    for (const char *path : {"/dev/md2", "/dev/drbd0", "/dev/mapper/origin", "/volume1"}) {
        SCOPED_TRACE(path);
        SPACE_FILTER filter{};
        filter.szSpacePath = path;
        Listing l(filter);
        ASSERT_EQ(l.count, 1);
        EXPECT_STREQ(l.list->szPath, "/dev/md2");
        // The top device is the last layer on the line, the snapshot origin above the HA device.
        EXPECT_STREQ(l.list->szTopDev, "/dev/mapper/origin");
        EXPECT_STREQ(l.list->szSnapshotOrgDev, "/dev/mapper/origin");
    }
}

// One listing of several spaces finds each its own line of the layer file; the next listing reads the file
// as it is then.
TEST(SpaceEnum, EachSpaceOfAListingGetsItsOwnLayerLine)
{
    Disks();
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    AddRaid(MdArray(3, "raid1", 2, {{"sdc3", "in_sync", "0"}, {"sdd3", "in_sync", "1"}}));
    AddRaid(MdArray(4, "raid1", 2, {{"sdea3", "in_sync", "0"}, {"sdeb3", "in_sync", "1"}}));
    WriteMap(VolumeSpace("/dev/md2", "/volume1", Raid("/dev/md2", "raid1")) +
             VolumeSpace("/dev/md3", "/volume2", Raid("/dev/md3", "raid1")) +
             VolumeSpace("/dev/md4", "/volume3", Raid("/dev/md4", "raid1")));
    // The lines are in a different order from the map and md4 has none, so matching by position
    // would give wrong devices.
    WriteFile("/tmp/vspace_layer.status",
              "uuid-of-md3=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n"
              "uuid-of-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/origin,REFERENCE:/volume1\"\n");
    // Each call makes a new listing and copies the text out before the holder frees it, so the two
    // calls below can be compared across the change of file.
    auto tops = [] {
        Listing l;
        std::vector<std::string> v;
        for (const SPACE_INFO *s : l.records()) {
            v.push_back(std::string(s->szPath) + " top=" + s->szTopDev + " org=" + s->szSnapshotOrgDev);
        }
        return v;
    };
    EXPECT_EQ(tops(), (std::vector<std::string>{"/dev/md2 top=/dev/mapper/origin org=/dev/mapper/origin",
                                                "/dev/md3 top=/dev/drbd1 org=", "/dev/md4 top= org="}));
    // Replaces the whole file: md2 and md3 must lose their layers and md4 must gain one, which
    // lines remembered from the first listing would get wrong.
    WriteFile("/tmp/vspace_layer.status", "uuid-of-md4=\"SPACE:/dev/md4,HA:/dev/drbd2,REFERENCE:/volume3\"\n");
    EXPECT_EQ(tops(), (std::vector<std::string>{"/dev/md2 top= org=", "/dev/md3 top= org=",
                                                "/dev/md4 top=/dev/drbd2 org="}));
}

TEST(SpaceEnum, UnreadableMapFailsTheListing)
{
    // Cut off in the middle of a tag, so the document cannot be parsed.
    WriteFile("/tmp/space/space_mapping.xml", "<spaces><space");
    SPACE_INFO *list = nullptr;
    SPACE_FILTER f{};
    EXPECT_EQ(ZUVOSpaceInfoEnum(&f, &list), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(SyslogContains("Failed to enum spaces from mapping file"));
    // Set to null again so that the next -1 comes from the map and not from a pointer already in
    // use.
    list = nullptr;
    EXPECT_EQ(ZUVOSpaceInfoGet("/dev/md2", &list), -1);
}

TEST(SpaceContainer, DiskListsOfUnits)
{
    Disks();
    // Crossing means more than one enclosure, not merely internal plus external: sdea with sdfa is
    // a cross with no internal disk at all. An empty list and an unknown name both fail.
    struct Case {
        std::vector<std::string> disks;
        int result, type, internal, ebox;
    } cases[] = {
        {{}, -1, 0, 0, 0},
        {{"/dev/sda3"}, 0, ZUVO_SPACE_CONTAINER_INTERNAL, 1, 0},
        {{"/dev/sda3", "/dev/sdea3", "/dev/sdeb3"}, 0, ZUVO_SPACE_CONTAINER_CROSS, 1, 2},
        {{"/dev/sdea3", "/dev/sdeb3"}, 0, ZUVO_SPACE_CONTAINER_EBOX, 0, 2},
        {{"/dev/sdea3", "/dev/sdfa3"}, 0, ZUVO_SPACE_CONTAINER_CROSS, 0, 2},
        {{"bogus"}, -1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
        for (const std::string &d : c.disks) {
            ZUVLCSzListPush(&list, d.c_str());
        }
        SPACE_DISK_CONTAINER r{};
        EXPECT_EQ(ZUVOSpaceDiskListContainerType(list, &r), c.result);
        // After a failure the zeros in the row are placeholders, so the counts are compared for
        // successful rows only.
        if (c.result == 0) {
            EXPECT_EQ(r.containerType, c.type);
            EXPECT_EQ(r.internalCount, c.internal);
            EXPECT_EQ(r.eboxCount, c.ebox);
        }
        // Has no error result for these lists: the empty and the unknown one simply answer 0.
        EXPECT_EQ(ZUVOSpaceIsCrossEBox(list), c.type == ZUVO_SPACE_CONTAINER_CROSS ? 1 : 0);
        ZUVLCSzListFree(list);
    }
    EXPECT_TRUE(SyslogContains("Impossible!! internal/ebox disk Count are both 0"));
}

TEST(SpaceRecord, CrashedStatusAndPush)
{
    // Status 2, which a degraded array gets, does not count as crashed, and neither does -1. Of
    // the values tried, 4, 5 and 8 do.
    struct Case {
        int status, crashed;
    } cases[] = {{8, 1}, {5, 1}, {4, 1}, {2, 0}, {0, 0}, {-1, 0}};
    for (const Case &c : cases) {
        SPACE_INFO s{};
        s.status.status = c.status;
        EXPECT_EQ(ZUVOSpaceStatusIsCrashed(&s), c.crashed) << c.status;
    }
    // A missing record counts as crashed, so a caller without one takes the failure branch.
    EXPECT_EQ(ZUVOSpaceStatusIsCrashed(nullptr), 1);

    SPACE_INFO *a = ZUVOSpaceInfoAlloc(), *b = ZUVOSpaceInfoAlloc(), *c = ZUVOSpaceInfoAlloc();
    a->pNext = b;
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(ZUVOSpaceInfoPush(&list, a), 0);  // an empty list keeps the chain
    EXPECT_EQ(list->pNext, b);
    SPACE_INFO *d = ZUVOSpaceInfoAlloc();
    c->pNext = d;
    ASSERT_EQ(ZUVOSpaceInfoPush(&list, c), 0);  // a longer one cuts it
    EXPECT_EQ(b->pNext, c);
    EXPECT_EQ(c->pNext, nullptr);
    // A refused push does not take the record over. d was also cut off from c above, so the list's
    // free does not reach it and it is freed separately.
    EXPECT_EQ(ZUVOSpaceInfoPush(nullptr, d), -1);
    ZUVOSpaceInfoListFree(list);
    ZUVOSpaceInfoListFree(d);
}

TEST(MountVolInfo, InternalVolumesFromTheSpaces)
{
    PoolVg1();
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));
    std::string map = ReadFile("/tmp/space/space_mapping.xml");
    // Put ahead of the pool, so the map names volume 2 before volume 1. The result is still
    // expected to start with volume 1.
    map.insert(map.find("<space "), VolumeSpace("/dev/md2", "/volume2", Raid("/dev/md2", "raid1")));
    WriteFile("/tmp/space/space_mapping.xml", map);
    // Mounts volume 2 alone, so volume 1 shows what an unmounted volume reports: mounted 0 and
    // fsId -1.
    MountTmpfs("/volume2", 8 * kMiB, "/dev/md2");
    ZUVOVOLINFOLIST *list = ZUVOMountVolInfoEnum(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->number, 1);
    EXPECT_EQ(list->mounted, 0);
    EXPECT_EQ(list->fsId, -1);
    EXPECT_STREQ(list->szDevice, "/dev/vg1/volume_1");
    ASSERT_NE(list->pNext, nullptr);
    const ZUVOVOLINFOLIST *v2 = list->pNext;
    EXPECT_EQ(v2->number, 2);
    EXPECT_EQ(v2->mounted, 1);
    EXPECT_EQ(v2->writable, 1);  // degraded still takes writes
    EXPECT_EQ(v2->totalBytes, 8 * kMiB);
    // The list ends after two entries: the iSCSI LV and the pool itself are spaces but not
    // volumes.
    EXPECT_EQ(v2->pNext, nullptr);
    ZUVOVolInfoListFree(list);

    ZUVOVOLINFOLIST one{};
    // A path deep inside a volume is enough; the volume is found from its first component.
    EXPECT_EQ(ZUVOMountVolInfoGet("/volume2/share/a.txt", &one), 0);
    EXPECT_STREQ(one.szVolPath, "/volume2");
    EXPECT_EQ(one.pNext, nullptr);
    EXPECT_EQ(ZUVOMountVolInfoGet("/volume7/x", &one), -1);
    // Both failures return -1, so the error code is what tells them apart: this one for a
    // well-formed path on a volume that does not exist, the bad-parameter code for a path without
    // a leading slash.
    EXPECT_EQ(ZUVLCErrGet(), 0x0600);
    EXPECT_EQ(ZUVOMountVolInfoGet("volume2", &one), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

}  // namespace
