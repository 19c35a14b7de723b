/*
 * Checks the record that lists an external disk's mounted partitions, with their shares, display
 * names, sizes and status. A test sets up disks, mounts and sometimes mount table lines or a share
 * map, reads the record through Parts::Read, and compares the partitions with ExpectEntries. The
 * setup has to come before the read, since the record is a snapshot; a later change shows up only
 * after another Read. Share names come from the share map when it has the partition, and otherwise
 * from the mount point.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/extdisk_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/usb_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/extdisk.h"

using namespace zuvo::test;

namespace {

// The record lives on the heap, as every caller keeps it: it is too large for a stack and points into itself.
struct Parts {
    // The memory comes from malloc and is not cleared, so whatever a test checks must have been
    // written by Read. It has to be released with free, hence the deleter.
    std::unique_ptr<EXTDISK_PARTS_INFO, decltype(&std::free)> p{
        static_cast<EXTDISK_PARTS_INFO *>(std::malloc(sizeof(EXTDISK_PARTS_INFO))), &std::free};
    // Pass 0 for usb to read an eSATA disk. The same record can be read again and is then
    // overwritten.
    int Read(const char *disk, int usb = 1) { return ZUVOVolumePartsInfoGetByDev(disk, p.get(), usb); }
    EXTDISK_PARTS_INFO *operator->() { return p.get(); }
};

// The expected values of one partition. partNum is -1 when the whole disk is mounted without a
// partition, and total is in MiB. fsName may be left out because the volumes mounted for real are
// tmpfs; rows for added mount table lines give their own.
struct Entry {
    int partNum;
    const char *shareName;
    const char *sharePath;
    const char *displayName;
    const char *mountPoint;
    unsigned long long total;
    int status;
    const char *fsName = "tmpfs";
};

void ExpectEntries(Parts &parts, const std::vector<Entry> &want)
{
    // A wrong count stops here, before the loop could index entries that were not filled in. The
    // fatal failure leaves only this helper, so the calling test continues.
    ASSERT_EQ(parts->partCount, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const EXTDISK_PART_ENTRY &e = parts->parts[i];
        SCOPED_TRACE(want[i].mountPoint);
        EXPECT_EQ(e.partNum, want[i].partNum);
        EXPECT_STREQ(e.szShareName, want[i].shareName);
        EXPECT_STREQ(e.szSharePath, want[i].sharePath);
        EXPECT_STREQ(e.szDisplayName, want[i].displayName);
        EXPECT_STREQ(e.szMountPoint, want[i].mountPoint);
        EXPECT_STREQ(e.szFSName, want[i].fsName);
        EXPECT_EQ(e.total, want[i].total);
        EXPECT_EQ(e.status, want[i].status);
        EXPECT_EQ(e.valid, 1);
        // Compares addresses, not text. The record points into itself, so a plain byte copy of it
        // would still lead to the original's entries.
        EXPECT_EQ(parts->rgszShareName[i], e.szShareName) << "the pointer leads into the entry";
    }
}

TEST(ExtDiskParts, UsbPartitionsWithTheirSharesAndNames)
{
    AddUsbDisk("sdq", 1, 96 * kExtMiB);
    AddUsbDisk("sdr", 2);
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 16 * kExtMiB);
    MountExtVolume("sdq2", "/volumeUSB1/usbshare1-2", 8 * kExtMiB);
    // An expansion-unit disk with a two-letter name begins with the USB disk's name.
    MountExtVolume("sdqa1", "/volumeX1", 4 * kExtMiB);
    // Mounted as a whole disk. The mount point carries no number, so the expected share name
    // usbshare2 takes its 2 from the volume.
    MountExtVolume("sdr", "/volumeUSB2/usbshare", 4 * kExtMiB);
    WriteFile("/volumeUSB1/usbshare1-1/data", std::string(1536 * 1024, 'x'));

    Parts q;
    ASSERT_EQ(q.Read("sdq"), 0);
    ExpectEntries(q, {{1, "usbshare1-1", "", "USB Disk 1 Partition 1", "/volumeUSB1/usbshare1-1", 16, 0},
                      {2, "usbshare1-2", "", "USB Disk 1 Partition 2", "/volumeUSB1/usbshare1-2", 8, 0}});
    // 14.5 MiB are free of 16; rounded up to 15, they leave 16 - 15 = 1.
    EXPECT_EQ(q->parts[0].used, 1u) << "free space rounds up to 15 MiB, so 1.5 MiB in use counts as 1";
    EXPECT_EQ(q->parts[1].used, 0u);
    EXPECT_EQ(q->diskSize, 96u);
    EXPECT_EQ(q->diskNumber, 1);
    EXPECT_STREQ(q->szDisplayName, "USB Disk 1");
    EXPECT_EQ(q->status, 0);
    EXPECT_EQ(q->isBackupDisk, 0);

    Parts r;
    ASSERT_EQ(r.Read("sdr"), 0);
    ExpectEntries(r, {{-1, "usbshare2", "", "USB Disk 2", "/volumeUSB2/usbshare", 4, 0}});
}

// The disk and its mount points carry the USB number 3, yet the names and diskNumber use 1: for a
// card reader slot, usbshare3-1 turns into sdshare1-1.
TEST(ExtDiskParts, CardReaderSlotIsAnSdCard)
{
    AddUsbDisk("sdq", 3);
    SetCardreaderAttribute("sdq", "1");
    MountExtVolume("sdq1", "/volumeUSB3/usbshare3-1", 4 * kExtMiB);
    MountExtVolume("sdq", "/volumeUSB3/usbshare", 4 * kExtMiB);
    Parts q;
    ASSERT_EQ(q.Read("sdq"), 0);
    ExpectEntries(q, {{1, "sdshare1-1", "", "SD Card 1 Partition 1", "/volumeUSB3/usbshare3-1", 4, 0},
                      {-1, "sdshare1", "", "SD Card 1", "/volumeUSB3/usbshare", 4, 0}});
    EXPECT_STREQ(q->szDisplayName, "SD Card 1");
    EXPECT_EQ(q->diskNumber, 1);
}

TEST(ExtDiskParts, EsataPartitions)
{
    AddSataDisk("sde", 1);
    MountExtVolume("sde1", "/volumeSATA1/satashare1-1", 4 * kExtMiB);
    MountExtVolume("sde", "/volumeSATA1/satashare", 4 * kExtMiB);
    Parts e;
    ASSERT_EQ(e.Read("sde", 0), 0);
    // Unlike a USB disk, a whole eSATA disk gets a share name without a number, and the display
    // name has no space before its number.
    ExpectEntries(e, {{1, "satashare1-1", "", "External SATA Disk1 Partition 1", "/volumeSATA1/satashare1-1", 4, 0},
                      {-1, "satashare", "", "External SATA Disk1", "/volumeSATA1/satashare", 4, 0}});
    EXPECT_STREQ(e->szDisplayName, "External SATA Disk1");
}

// Mount points without the share word: the disk number of the volume, whole (/volumeUSB12 is disk 12), and
// the backup words.
TEST(ExtDiskParts, SharesOfOtherMountPoints)
{
    AddUsbDisk("sdq", 12);
    MountExtVolume("sdq1", "/volumeUSB12/data", 4 * kExtMiB);
    MountExtVolume("sdq2", "/volumeUSB12/usbbackup", 4 * kExtMiB);
    MountExtVolume("sdq3", "/volumeUSB12/usbbackup12-3", 4 * kExtMiB);
    Parts q;
    ASSERT_EQ(q.Read("sdq"), 0);
    // A mount point without a share word gets a share folder below it, so the path is filled in.
    // Where the last part is already a share or backup name, the path stays empty; a bare
    // usbbackup gains the volume's number 12, while usbbackup12-3 is taken as it stands.
    ExpectEntries(
        q, {{1, "usbshare12", "/volumeUSB12/data/usbshare", "USB Disk 12 Partition 1", "/volumeUSB12/data", 4, 0},
            {2, "usbbackup12", "", "USB Disk 12 Partition 2", "/volumeUSB12/usbbackup", 4, 0},
            {3, "usbbackup12-3", "", "USB Disk 12 Partition 3", "/volumeUSB12/usbbackup12-3", 4, 0}});
    // A mount point called usbbackup does not make the disk a backup disk; that depends on the
    // disk itself, as sdr shows below.
    EXPECT_EQ(q->isBackupDisk, 0);

    AddUsbDisk("sdr", 5);
    MakeBackupDisk("sdr");
    MountExtVolume("sdr1", "/volumeUSB5/data", 4 * kExtMiB);
    Parts r;
    ASSERT_EQ(r.Read("sdr"), 0);
    // On a backup disk the same data folder leads to usbbackup in place of usbshare, and without
    // the disk number 5.
    ExpectEntries(r,
                  {{1, "usbbackup", "/volumeUSB5/data/usbbackup", "USB Disk 5 Partition 1", "/volumeUSB5/data", 4, 0}});
    EXPECT_EQ(r->isBackupDisk, 1);
}

// Lines the kernel cannot make: a corrupt file system, a mount point that is gone, a user-space NTFS mount,
// and lines that are no usable entries.
TEST(ExtDiskParts, StatusFromTheMountTable)
{
    AddUsbDisk("sdq", 1);
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 4 * kExtMiB);
    // Of the five lines two become entries. The first repeats a mounted partition and gives status
    // 1 with its real size; the second, split by a tab and a double space, has fuseblk reported as
    // ntfs, and status 2 with size 0 because nothing is at its mount point. The aufs line and the
    // lines with seven and five fields are dropped.
    AddMountLines("/dev/sdq1 /volumeUSB1/usbshare1-1 ext4 ro,corrupt 0 0\n"
                  "/dev/sdq2\t/volumeUSB1/usbshare1-2  fuseblk rw 0 0\n"
                  "/dev/sdq3 /volumeUSB1/usbshare1-3 aufs rw 0 0\n"
                  "/dev/sdq4 /volumeUSB1/usbshare1-4 ext4 rw 0 0 extra\n"
                  "/dev/sdq5 /volumeUSB1/usbshare1-5 ext4 rw 0\n");
    Parts q;
    ASSERT_EQ(q.Read("sdq"), 0);
    ExpectEntries(q, {{1, "usbshare1-1", "", "USB Disk 1 Partition 1", "/volumeUSB1/usbshare1-1", 4, 0},
                      {1, "usbshare1-1", "", "USB Disk 1 Partition 1", "/volumeUSB1/usbshare1-1", 4, 1, "ext4"},
                      {2, "usbshare1-2", "", "USB Disk 1 Partition 2", "/volumeUSB1/usbshare1-2", 0, 2, "ntfs"}});
    EXPECT_EQ(q->parts[2].used, 0u);
}

TEST(ExtDiskParts, DiskWithNothingMounted)
{
    // Both disks see this default, but only the backup disk reports a file system name; sdq leaves
    // szBkpFSName empty.
    SetDefaultsKey("defaultfs", "ext4");
    AddUsbDisk("sdq", 1);
    AddUsbDisk("sdr", 2);
    MakeBackupDisk("sdr");
    Parts q;
    ASSERT_EQ(q.Read("sdq"), 0);
    EXPECT_EQ(q->partCount, 0);
    EXPECT_EQ(q->status, 0);
    EXPECT_EQ(q->isBackupDisk, 0);
    EXPECT_STREQ(q->szBkpFSName, "");
    Parts r;
    ASSERT_EQ(r.Read("sdr"), 0);
    EXPECT_EQ(r->partCount, 0);
    EXPECT_EQ(r->isBackupDisk, 1);
    EXPECT_STREQ(r->szBkpFSName, "ext4");
}

// A disk without a number, or one that cannot be read, is still listed with what is known.
TEST(ExtDiskParts, UnknownOrUnreadableDisk)
{
    AddUsbDisk("sdq", -1);
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 4 * kExtMiB);
    Parts q;
    ASSERT_EQ(q.Read("sdq"), 0);
    // The missing number costs the disk its status and the end of its display name. The
    // partition's share name is unaffected, as it is built from the mount point.
    EXPECT_EQ(q->status, 2);
    EXPECT_EQ(q->diskNumber, -1);
    EXPECT_STREQ(q->szDisplayName, "USB Disk ");
    EXPECT_STREQ(q->parts[0].szShareName, "usbshare1-1");
    EXPECT_TRUE(SyslogContains("Dev:sdq cannot find PostfixNumber."));

    AddUsbDisk("sdr", 2);
    MountExtVolume("sdr1", "/volumeUSB2/usbshare2-1", 4 * kExtMiB);
    // Unplugged after mounting, so the mount table still lists sdr1: the partition stays in the
    // record while the size drops to 0.
    UnplugDisk("/dev/sdr");
    Parts r;
    ASSERT_EQ(r.Read("sdr"), 0);
    EXPECT_EQ(r->status, 2);
    EXPECT_EQ(r->diskSize, 0u);
    EXPECT_EQ(r->partCount, 1);
    EXPECT_TRUE(SyslogContains("failed to get disk 'sdr' size"));
}

TEST(ExtDiskParts, BadArguments)
{
    Parts q;
    // Cleared before each call, so that an error left by an earlier call cannot pass for the
    // expected one.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOVolumePartsInfoGetByDev(nullptr, q.p.get(), 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOVolumePartsInfoGetByDev("sdq", nullptr, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

// The share map remembers a disk's shares under its GUID and partition: a hit gives the share's name and
// path; a key the map does not hold, or a map that cannot be read, leaves the naming by mount point.
TEST(ExtDiskParts, SharesRememberedInTheShareMap)
{
    LayOutShareModel();
    AddUsbDisk("sdq", 1);
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 4 * kExtMiB);
    MountExtVolume("sdq2", "/volumeUSB1/usbshare1-2", 4 * kExtMiB);
    // The key is the disk's GUID and the partition number joined by a bar, so this entry covers
    // partition 1 alone.
    ASSERT_EQ(ZUVOShareMapSet("usbshare1-1", nullptr, "GUID-sdq|1"), 0);

    Parts q;
    ASSERT_EQ(q.Read("sdq"), 0);
    ASSERT_EQ(q->partCount, 2);
    EXPECT_STREQ(q->parts[0].szShareName, "usbshare1-1");
    EXPECT_STREQ(q->parts[0].szSharePath, "/volumeUSB1/usbshare1-1") << "the path comes from the map's share";
    EXPECT_STREQ(q->parts[1].szShareName, "usbshare1-2");
    EXPECT_STREQ(q->parts[1].szSharePath, "") << "no map entry for partition 2";

    // The share is gone from smb.conf; the map still knows it.
    std::string conf = ModelSmbConf();
    // Cuts from one section header up to the next one named, which relies on [satashare] coming
    // after [usbshare1-1] in the model.
    conf.erase(conf.find("[usbshare1-1]"), conf.find("[satashare]") - conf.find("[usbshare1-1]"));
    WriteSmbConf(conf, 1500000100);
    ZUVOSHARE *share = nullptr;
    // Confirms that the map still answers before the record is read; otherwise the path checked
    // below could not be put down to the map.
    ASSERT_EQ(ZUVOShareMapGet("GUID-sdq|1", &share), 1);
    ZUVOShareFree(share);
    ASSERT_EQ(q.Read("sdq"), 0);
    EXPECT_STREQ(q->parts[0].szSharePath, "/volumeUSB1/usbshare1-1");

    // A map that cannot be read fails the look-up; the names come from the mount points.
    RemoveTree(ZUVO_SHARE_MAP_PATH);
    // A directory in the map's place exists but cannot be opened as a database, so the look-up
    // fails with -1 instead of finding no entry.
    MakeDirs(ZUVO_SHARE_MAP_PATH);
    // The pointer still holds the share freed above, and a failed look-up need not replace it.
    share = nullptr;
    ASSERT_EQ(ZUVOShareMapGet("GUID-sdq|1", &share), -1);
    ZUVOShareFree(share);
    ASSERT_EQ(q.Read("sdq"), 0);
    EXPECT_STREQ(q->parts[0].szShareName, "usbshare1-1");
    // The record held the map's path from the read before, so the empty string also shows that a
    // new read clears old values.
    EXPECT_STREQ(q->parts[0].szSharePath, "");
}

} // namespace
