/*
 * Runs the mount listing calls against a made-up appliance and compares the linked list they
 * return, both its order and the fields of its nodes. Tests add disks and mounts through the
 * fixture helpers before they ask for a listing. A Chain takes over the returned list and frees it
 * at the end of its scope, so a node found in it must not be used later. Where a USB volume should
 * be writable, the table of disk states has to exist first.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/extdisk_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/usb_fixture.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

using namespace zuvo::test;

namespace {

// Owns a returned list and frees it once. Copying is deleted because two owners would free the
// same nodes twice.
struct Chain {
    ZUVOVOLINFOLIST *p = nullptr;
    explicit Chain(ZUVOVOLINFOLIST *list) : p(list) {}
    Chain(const Chain &) = delete;
    ~Chain() { ZUVOVolInfoListFree(p); }
    // Copies the paths in list order, so the volume that was put in front last comes first. A null
    // list gives an empty vector.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> v;
        for (const ZUVOVOLINFOLIST *n = p; n != nullptr; n = n->pNext) {
            v.push_back(n->szVolPath);
        }
        return v;
    }
    // The returned node still belongs to the chain. Null means that the path is not listed.
    const ZUVOVOLINFOLIST *find(const std::string &path) const
    {
        for (const ZUVOVOLINFOLIST *n = p; n != nullptr; n = n->pNext) {
            if (path == n->szVolPath) {
                return n;
            }
        }
        return nullptr;
    }
};

constexpr const char *kInternal = "/volume1";
constexpr const char *kUsb11 = "/volumeUSB1/usbshare1-1";
constexpr const char *kUsb12 = "/volumeUSB1/usbshare1-2";
constexpr const char *kUsb2 = "/volumeUSB2/usbshare";
constexpr const char *kSata = "/volumeSATA1/satashare1-1";

// One internal volume, two USB disks (two partitions; a file system on the whole disk), a USB backup disk
// and an eSATA disk.
void Appliance()
{
    AddInternalVolumes({{1}});
    AddUsbDisk("sdq", 1);
    AddUsbDisk("sdr", 2);
    AddUsbDisk("sds", 3);
    MakeBackupDisk("sds");
    AddSataDisk("sde", 1);
    MountExtVolume("sdq1", kUsb11, 16 * kExtMiB);
    MountExtVolume("sdq2", kUsb12, 8 * kExtMiB);
    MountExtVolume("sdr", kUsb2, 4 * kExtMiB);
    // The backup disk is mounted like the others, so its absence from a listing comes from the
    // backup mark alone.
    MountExtVolume("sds1", "/volumeUSB3/usbshare3-1", 4 * kExtMiB);
    MountExtVolume("sde1", kSata, 4 * kExtMiB);
    // The entry names a disk that is not attached. It makes the state table exist while the
    // attached disks still count as ready.
    SetDiskApplying("sdz", "init");
}

struct MaskCase {
    int firstOnly;
    // Bit 4 asks for USB and bit 8 for eSATA volumes. Bits 1 and 2 both ask for the internal ones,
    // which 0 gives too, and 15 still lists the internal volume once.
    int mask;
    std::vector<std::string> paths;
};

// Each stage puts its volumes in front: eSATA first, then USB (the last disk's first), then the internal
// volumes. With first-only the listing ends at the first volume found.
TEST(MountVolAllEnum, KindsAndFirstOnly)
{
    Appliance();
    // First-only shows the order of the stages: mask 15 ends at the internal volume and mask 12 at
    // the first USB partition, so the internal stage runs before USB and USB before eSATA. Putting
    // each find in front then turns sdq1, sdq2, sdr into kUsb2, kUsb12, kUsb11.
    const MaskCase cases[] = {
        {0, 0, {kInternal}},
        {0, 1, {kInternal}},
        {0, 2, {kInternal}},
        {0, 4, {kUsb2, kUsb12, kUsb11}},
        {0, 8, {kSata}},
        {0, 12, {kSata, kUsb2, kUsb12, kUsb11}},
        {0, 15, {kSata, kUsb2, kUsb12, kUsb11, kInternal}},
        {1, 15, {kInternal}},
        {1, 12, {kUsb11}},
        {1, 8, {kSata}},
        {1, 4, {kUsb11}},
    };
    for (const MaskCase &c : cases) {
        Chain list(ZUVOMountVolAllEnum(c.firstOnly, c.mask));
        EXPECT_EQ(list.paths(), c.paths) << "first-only " << c.firstOnly << " mask " << c.mask;
    }
}

// Nodes of external volumes name the disk, "sdq", and not the partition "sdq1". The internal
// volume keeps its full device path.
TEST(MountVolAllEnum, NodesOfExternalVolumes)
{
    Appliance();
    Chain list(ZUVOMountVolAllEnum(0, 15));
    const ZUVOVOLINFOLIST *q1 = list.find(kUsb11);
    ASSERT_NE(q1, nullptr);
    EXPECT_EQ(q1->number, 1);
    EXPECT_EQ(q1->kind, ZUVO_VOLUME_USB);
    EXPECT_EQ(q1->container, 0);
    EXPECT_EQ(q1->fsId, 2);
    EXPECT_STREQ(q1->szDevice, "sdq");
    EXPECT_EQ(q1->mounted, 1);
    EXPECT_EQ(q1->totalBytes, 16 * kExtMiB);
    EXPECT_EQ(q1->availBytes, 16 * kExtMiB);
    EXPECT_EQ(q1->writable, 1);
    const ZUVOVOLINFOLIST *r = list.find(kUsb2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->number, 2);
    EXPECT_STREQ(r->szDevice, "sdr");
    EXPECT_EQ(r->totalBytes, 4 * kExtMiB);
    const ZUVOVOLINFOLIST *e = list.find(kSata);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, 1);
    EXPECT_EQ(e->kind, ZUVO_VOLUME_SATA);
    EXPECT_STREQ(e->szDevice, "sde");
    EXPECT_EQ(e->writable, 1);
    EXPECT_EQ(list.find("/volumeUSB3/usbshare3-1"), nullptr) << "a backup disk is not listed";
    const ZUVOVOLINFOLIST *v1 = list.find(kInternal);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->kind, ZUVO_VOLUME_INTERNAL);
    EXPECT_STREQ(v1->szDevice, "/dev/md2");
}

// A disk that is being formatted or set up, a read-only mount and a corrupt file system are listed but not
// writable.
TEST(MountVolAllEnum, WhatForbidsWriting)
{
    AddUsbDisk("sdq", 1);
    AddUsbDisk("sdr", 2);
    AddUsbDisk("sds", 3);
    AddUsbDisk("sdt", 4);
    MountExtVolume("sdq1", kUsb11, 4 * kExtMiB);
    MountExtVolume("sdr1", "/volumeUSB2/usbshare2-1", 4 * kExtMiB, true);
    MountExtVolume("sdt1", "/volumeUSB4/usbshare4-1", 4 * kExtMiB);
    // This mount line is written by hand to carry the corrupt option, so its folder is made by
    // hand too. The rw beside it must not be enough to make the volume writable.
    MakeDirs("/volumeUSB3/usbshare3-1");
    AddMountLines("/dev/sds1 /volumeUSB3/usbshare3-1 ext4 rw,corrupt 0 0\n");
    SetDiskApplying("sdq", "formatting");
    // An entry in the state table does not block writing by itself: with "done" the disk stays
    // writable, unlike sdq.
    SetDiskApplying("sdt", "done");
    Chain list(ZUVOMountVolAllEnum(0, 4));
    ASSERT_EQ(list.paths().size(), 4u);
    for (const char *path : {kUsb11, "/volumeUSB2/usbshare2-1", "/volumeUSB3/usbshare3-1"}) {
        ASSERT_NE(list.find(path), nullptr) << path;
        EXPECT_EQ(list.find(path)->writable, 0) << path;
        EXPECT_EQ(list.find(path)->mounted, 1) << path;
    }
    EXPECT_EQ(list.find("/volumeUSB4/usbshare4-1")->writable, 1);
}

// Four state words block writing, and only as whole words: "formatting" does, "formatting2" does
// not. An empty or unknown state counts as ready, while a missing table counts as not ready.
TEST(MountVolAllEnum, DiskReadiness)
{
    AddUsbDisk("sdq", 1);
    MountExtVolume("sdq1", kUsb11, 4 * kExtMiB);
    {
        Chain list(ZUVOMountVolAllEnum(0, 4));
        ASSERT_NE(list.p, nullptr);
        EXPECT_EQ(list.p->writable, 0) << "without the table no disk is known to be ready";
        EXPECT_TRUE(SyslogContains("Failed to get usb disk [sdq] status"));
    }
    const std::string longStatus(40, 'x');
    for (const char *status : {"fail", "fsck", "formatting", "init", "", "ready", "formatting2", longStatus.c_str()}) {
        WriteFile("/tmp/usbdiskapplying", std::string("sdq=") + status + "\n");
        Chain list(ZUVOMountVolAllEnum(0, 4));
        ASSERT_NE(list.p, nullptr);
        bool busy = std::string(status) == "fail" || std::string(status) == "fsck" ||
                    std::string(status) == "formatting" || std::string(status) == "init";
        EXPECT_EQ(list.p->writable, busy ? 0 : 1) << status;
    }
}

// The walk goes sde1, sde2, sdf1 and puts each in front, so the full listing reads backwards.
// First-only keeps sde1 alone and drops even the second partition of the same disk.
TEST(MountVolSataEnum, FirstOnlyEndsAfterTheFirstDiskWithPartitions)
{
    AddSataDisk("sde", 1);
    AddSataDisk("sdf", 2);
    MountExtVolume("sde1", "/volumeSATA1/satashare1-1", 4 * kExtMiB);
    MountExtVolume("sde2", "/volumeSATA1/satashare1-2", 4 * kExtMiB);
    MountExtVolume("sdf1", "/volumeSATA2/satashare2-1", 4 * kExtMiB);
    SetDiskApplying("sdz", "init");
    Chain all(ZUVOMountVolSATAEnum(0, nullptr));
    EXPECT_EQ(all.paths(), (std::vector<std::string>{"/volumeSATA2/satashare2-1", "/volumeSATA1/satashare1-2",
                                                     "/volumeSATA1/satashare1-1"}));
    Chain first(ZUVOMountVolSATAEnum(1, nullptr));
    EXPECT_EQ(first.paths(), (std::vector<std::string>{"/volumeSATA1/satashare1-1"}));
}

TEST(MountVolSataEnum, OnlyWhenAnEsataDiskIsAttached)
{
    AddSataDisk("sde", 1);
    MountExtVolume("sde1", kSata, 4 * kExtMiB);
    SetDiskApplying("sdz", "init");
    // The disk stays mounted. Taking away this table is enough to empty the listing, and an empty
    // listing is a null pointer.
    unlink("/tmp/satatab");
    EXPECT_EQ(ZUVOMountVolAllEnum(0, 8), nullptr);
}

// A model without eSATA ports in its bitmaps had its eSATA disk at "hdc".
TEST(MountVolSataEnum, ModelWithoutEsataPorts)
{
    SetPortMaps(0x3ff0000, 0, 0xf);
    AddDisk("hdc", 64 * kExtMiB);
    SetSataTab("hdc = /sys/devices/platform/sata/hdc\n");
    MountExtVolume("hdc1", kSata, 4 * kExtMiB);
    SetDiskApplying("sdz", "init");
    Chain list(ZUVOMountVolAllEnum(0, 8));
    EXPECT_EQ(list.paths(), (std::vector<std::string>{kSata}));
    ASSERT_NE(list.p, nullptr);
    EXPECT_STREQ(list.p->szDevice, "hdc");
}

} // namespace

namespace {

// A file system mounted outside the volume paths ends the walk; what was built before it is kept.
TEST(MountVolUsbEnum, AFailureKeepsWhatWasBuilt)
{
    // The disks are walked in the order they were added, not by name: sdr1 is built, sdq1 fails,
    // sdt1 is not reached. With sdq first the result would be empty.
    AddUsbDisk("sdr", 2);
    AddUsbDisk("sdq", 1);
    AddUsbDisk("sdt", 4);
    MountExtVolume("sdr1", "/volumeUSB2/usbshare2-1", 4 * kExtMiB);
    MountExtVolume("sdt1", "/volumeUSB4/usbshare4-1", 4 * kExtMiB);
    MakeDirs("/mnt/stick");
    AddMountLines("/dev/sdq1 /mnt/stick vfat rw 0 0\n");
    SetDiskApplying("sdz", "init");
    Chain list(ZUVOMountVolUSBEnum(0, nullptr));
    EXPECT_EQ(list.paths(), (std::vector<std::string>{"/volumeUSB2/usbshare2-1"}));
    EXPECT_TRUE(SyslogContains("Failed to check volume type: path = /mnt/stick, errno=0x"));
}

} // namespace

// A listing reads the mount table and the disk tables once, so what changes between two listings must show
// in the second, and a table that cannot be read is still reported for every partition that asked.
TEST(MountVolAllEnum, EachListingSeesTheAppliance)
{
    AddUsbDisk("sdq", 1);
    MountExtVolume("sdq1", kUsb11, 4 * kExtMiB);
    MountExtVolume("sdq2", kUsb12, 4 * kExtMiB);
    {
        Chain list(ZUVOMountVolAllEnum(0, 4));
        EXPECT_EQ(list.paths().size(), 2u);
        int logged = 0;
        for (const std::string &text : SyslogTexts()) {
            logged += text.find("Failed to get usb disk [sdq] status") != std::string::npos;
        }
        EXPECT_EQ(logged, 2) << "one line for each partition that asked";
    }
    // From here the state table exists, so all three partitions must be writable in the next
    // listing.
    SetDiskApplying("sdz", "init");
    AddUsbDisk("sdr", 2);
    MountExtVolume("sdr1", "/volumeUSB2/usbshare2-1", 4 * kExtMiB);
    Chain list(ZUVOMountVolAllEnum(0, 4));
    EXPECT_EQ(list.paths(), (std::vector<std::string>{"/volumeUSB2/usbshare2-1", kUsb12, kUsb11}));
    for (const ZUVOVOLINFOLIST *n = list.p; n != nullptr; n = n->pNext) {
        EXPECT_EQ(n->writable, 1) << n->szVolPath;
    }
}
