#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "storage/fs/fs_enum_scope.h"
#include "tests/support/extdisk_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/bdb.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/extdisk.h"

using namespace zuvo::test;

namespace {

struct VolCase {
    const char *disk;
    const char *mountLines; // added to the mount table; nullptr: a real tmpfs at mountPoint from device
    const char *device;
    const char *mountPoint;
    const char *shareName;
    const char *sharePath;
    const char *displayName;
    int status;
    unsigned long long total;
};

// The whole-disk record of a USB disk for each way it can be mounted. The disk number of a share name comes
// from the volume, whole: /volumeUSB12 is disk 12, not "2".
TEST(ExtDiskUsbVol, FirstFileSystemOfTheDisk)
{
    const VolCase cases[] = {
        {"sdq", nullptr, "sdq", "/volumeUSB12/usbshare", "usbshare12", "/volumeUSB12/usbshare", "USB Disk 12", 0, 4},
        {"sdr", nullptr, "sdr1", "/volumeUSB4/usbshare", "usbshare4", "/volumeUSB4/usbshare", "USB Disk 4", 0, 4},
        {"sds", nullptr, "sds1", "/volumeUSB5/usbbackup", "usbbackup", "/volumeUSB5/usbbackup", "USB Disk 5", 0, 4},
        {"sdt", nullptr, "sdt1", "/volumeUSB6/data", "usbshare6", "/volumeUSB6/data/usbshare", "USB Disk 6", 0, 4},
        {"sdu", "/dev/sdu1 /volumeUSB4/usbshare ext3 ro,corrupt 0 0\n", nullptr, "/volumeUSB4/usbshare", "usbshare4",
         "/volumeUSB4/usbshare", "USB Disk 4", 1, 4},
        // An expansion-unit disk whose name begins with the disk's comes first in the table.
        {"sdv", "/dev/sdva1 /volumeUSB9/usbshare ext3 rw 0 0\n/dev/sdv /volumeUSB7/usbshare ext3 rw 0 0\n", nullptr,
         "/volumeUSB7/usbshare", "usbshare7", "/volumeUSB7/usbshare", "USB Disk 7", 2, 0},
        // The share word at the very start of the mount point has no disk digit before it.
        {"sdw", "/dev/sdw /usbshare ext3 rw 0 0\n", nullptr, "/usbshare", "usbshare", "/usbshare", "USB Disk 0", 2, 0},
    };
    std::string lines;
    for (const VolCase &c : cases) {
        AddUsbDisk(c.disk, 20);
        if (c.mountLines == nullptr) {
            MountExtVolume(c.device, c.mountPoint, 4 * kExtMiB);
        } else {
            lines += c.mountLines;
        }
    }
    AddMountLines(lines);
    for (const VolCase &c : cases) {
        SCOPED_TRACE(c.disk);
        EXTDISK_VOL_INFO v;
        std::memset(&v, 0x55, sizeof v);
        ASSERT_EQ(ZUVODiskUSBDevGetVolInfo(c.disk, &v), 0);
        EXPECT_STREQ(v.szMountPoint, c.mountPoint);
        EXPECT_STREQ(v.szShareName, c.shareName);
        EXPECT_STREQ(v.szSharePath, c.sharePath);
        EXPECT_STREQ(v.szDisplayName, c.displayName);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.total, c.total);
    }
}

TEST(ExtDiskUsbVol, BackupDiskAndShareMap)
{
    LayOutShareModel();
    AddUsbDisk("sdq", 1);
    AddUsbDisk("sdr", 2);
    MakeBackupDisk("sdr");
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 4 * kExtMiB);
    MountExtVolume("sdr1", "/volumeUSB2/data", 4 * kExtMiB);
    ASSERT_EQ(ZUVOShareMapSet("usbshare1-1", nullptr, "GUID-sdq|1"), 0);
    EXTDISK_VOL_INFO v{};
    ASSERT_EQ(ZUVODiskUSBDevGetVolInfo("sdq", &v), 0);
    EXPECT_STREQ(v.szShareName, "usbshare1-1") << "from the map";
    EXPECT_STREQ(v.szSharePath, "/volumeUSB1/usbshare1-1");
    ASSERT_EQ(ZUVODiskUSBDevGetVolInfo("sdr", &v), 0);
    EXPECT_STREQ(v.szShareName, "usbbackup");
    EXPECT_STREQ(v.szSharePath, "/volumeUSB2/data/usbbackup");
}

TEST(ExtDiskUsbVol, NothingMounted)
{
    AddUsbDisk("sdq", 3);
    AddUsbDisk("sdr", -1);
    EXTDISK_VOL_INFO v{};
    ASSERT_EQ(ZUVODiskUSBDevGetVolInfo("sdq", &v), 0);
    EXPECT_STREQ(v.szDisplayName, "USB Disk 3");
    EXPECT_EQ(v.status, 0);
    EXPECT_STREQ(v.szMountPoint, "");
    ASSERT_EQ(ZUVODiskUSBDevGetVolInfo("sdr", &v), 0);
    EXPECT_STREQ(v.szDisplayName, "USB Crashed disk");
    EXPECT_EQ(v.status, 2);
    EXPECT_TRUE(SyslogContains("Dev:sdr cannot find PostfixNumber."));
    UnplugDisk("/dev/sdq");
    ASSERT_EQ(ZUVODiskUSBDevGetVolInfo("sdq", &v), 0);
    EXPECT_EQ(v.status, 2) << "a disk that cannot be read";
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVODiskUSBDevGetVolInfo(nullptr, &v), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVODiskUSBDevGetVolInfo("sdq", nullptr), -1);
}

std::string SataConf()
{
    auto section = [](const std::string &name, const std::string &path) {
        return "[" + name + "]\n\tpath=" + path + "\n\tguest ok=yes\n\twriteable=yes\n\tbrowseable=yes\n";
    };
    return "[global]\n\tsecurity=user\n" + section("music", "/volume1/music") +
           section("satashare1-12", "/volumeSATA1/satashare1-12") +
           section("films", "/volumeSATA2/satashare2-1/films") + section("satashare3-1", "/volumeSATA3/satashare3-1");
}

// The shares of SataConf() and two eSATA disks, each with one file system: sde's on satashare1-1, sdf's on
// satashare2-1.
void LayOutTwoSataDisks()
{
    LayOutShareModel(SataConf());
    AddSataDisk("sde", 1);
    AddSataDisk("sdf", 2);
    MountExtVolume("sde1", "/volumeSATA1/satashare1-1", 4 * kExtMiB);
    MountExtVolume("sdf1", "/volumeSATA2/satashare2-1", 8 * kExtMiB);
}

// The eSATA share of a file system is the first whose folder lies in it: satashare1-12 is not on
// satashare1-1, and a share below the mount point is.
TEST(ExtDiskSataVol, ShareOnTheFileSystem)
{
    LayOutTwoSataDisks();
    ZUVLSZLIST *names = ZUVLCSzListAlloc(1024);
    ASSERT_EQ(ZUVOShareEnum(&names, 4), 3) << "the shares on eSATA volumes";
    ZUVLCSzListFree(names);

    EXTDISK_VOL_INFO v{};
    ASSERT_EQ(ZUVOSATAGetVolInfo("sde", &v), 0);
    EXPECT_STREQ(v.szMountPoint, "/volumeSATA1/satashare1-1");
    EXPECT_STREQ(v.szShareName, "");
    EXPECT_STREQ(v.szSharePath, "");
    EXPECT_STREQ(v.szDisplayName, "External SATA Disk");
    EXPECT_STREQ(v.szFSName, "tmpfs");
    EXPECT_EQ(v.total, 4u);
    EXPECT_EQ(v.status, 0);
    ASSERT_EQ(ZUVOSATAGetVolInfo("sdf", &v), 0);
    EXPECT_STREQ(v.szShareName, "films");
    EXPECT_STREQ(v.szSharePath, "/volumeSATA2/satashare2-1/films");
    EXPECT_EQ(v.total, 8u);
}

// A listing reads the eSATA shares once for all its disks and finds each disk's share as a lookup of its own
// would; the next listing sees a share added in between.
TEST(ExtDiskSataVol, AListingFindsTheShareOfEachDisk)
{
    LayOutTwoSataDisks();
    EXTDISK_VOL_INFO v{};
    {
        zuvo::storage::detail::FsEnumScope listing;
        ASSERT_EQ(ZUVOSATAGetVolInfo("sde", &v), 0);
        EXPECT_STREQ(v.szShareName, "");
        ASSERT_EQ(ZUVOSATAGetVolInfo("sdf", &v), 0);
        EXPECT_STREQ(v.szShareName, "films");
        EXPECT_STREQ(v.szSharePath, "/volumeSATA2/satashare2-1/films");
        ASSERT_EQ(ZUVOSATAGetVolInfo("sde", &v), 0);
        EXPECT_STREQ(v.szShareName, "") << "satashare1-12 is not on satashare1-1";
    }
    WriteSmbConf(SataConf() + "[satashare1-1]\n\tpath=/volumeSATA1/satashare1-1\n", 1500000100);
    zuvo::storage::detail::FsEnumScope next;
    ASSERT_EQ(ZUVOSATAGetVolInfo("sde", &v), 0);
    EXPECT_STREQ(v.szShareName, "satashare1-1");
    ASSERT_EQ(ZUVOSATAGetVolInfo("sdf", &v), 0);
    EXPECT_STREQ(v.szShareName, "films");
}

// Moves a share's record to another key of the cache: the listing of names still gives its name, but a lookup
// by that name finds nothing.
void MoveShareRecord(const char *from, const char *to)
{
    ZUVLBDB *db = ZUVLCBdbOpen("/tmp/.db.zuvoshare.3827", O_RDWR, 0);
    ASSERT_NE(db, nullptr);
    // Keys are stored with their NUL.
    auto cbKey = [](const char *key) { return static_cast<int>(std::strlen(key) + 1); };
    void *data = nullptr;
    size_t cb = 0;
    EXPECT_EQ(ZUVLCBdbGet(db, from, cbKey(from), &data, &cb), 0) << from;
    EXPECT_EQ(ZUVLCBdbSet(db, to, cbKey(to), data, static_cast<int>(cb)), 0);
    EXPECT_EQ(ZUVLCBdbDelete(db, from, cbKey(from)), 0);
    ZUVLCBdbFree(data);
    ZUVLCBdbClose(db);
}

// A record that cannot be read is logged for each disk whose search reached it, in a listing as on its own,
// and the share on each disk is still found: before the share of sdf ("films") in key order, and after it.
TEST(ExtDiskSataVol, AShareThatCannotBeReadIsLoggedAsALookupWould)
{
    struct {
        const char *from, *to;
        int logged;
    } cases[] = {{"SATASHARE1-12", "AAA", 2}, {"SATASHARE3-1", "ZZZ", 1}};
    LayOutTwoSataDisks();
    for (const auto &c : cases) {
        for (bool listing : {false, true}) {
            RemoveTree("/tmp/.db.zuvoshare.3827");
            ZUVLSZLIST *names = ZUVLCSzListAlloc(1024);
            ASSERT_EQ(ZUVOShareEnum(&names, 4), 3);
            ZUVLCSzListFree(names);
            MoveShareRecord(c.from, c.to);
            ClearSyslog();
            std::optional<zuvo::storage::detail::FsEnumScope> scope;
            if (listing) {
                scope.emplace();
            }
            EXTDISK_VOL_INFO v{};
            ASSERT_EQ(ZUVOSATAGetVolInfo("sde", &v), 0);
            EXPECT_STREQ(v.szShareName, "");
            ASSERT_EQ(ZUVOSATAGetVolInfo("sdf", &v), 0);
            EXPECT_STREQ(v.szShareName, "films");
            int logged = 0;
            for (const std::string &text : SyslogTexts()) {
                logged += text.find("ZUVOShareGet(") != std::string::npos;
            }
            EXPECT_EQ(logged, c.logged) << c.from << (listing ? " in a listing" : " alone");
        }
    }
}

TEST(ExtDiskSataVol, NothingMountedAndCorrupt)
{
    LayOutShareModel(SataConf());
    AddSataDisk("sde", 1);
    AddSataDisk("sdf", 2);
    MakeDirs("/volumeSATA3/satashare3-1");
    AddMountLines("/dev/sdf /volumeSATA3/satashare3-1 ext4 ro,corrupt 0 0\n");
    EXTDISK_VOL_INFO v{};
    ASSERT_EQ(ZUVOSATAGetVolInfo("sde", &v), 0);
    EXPECT_STREQ(v.szMountPoint, "");
    EXPECT_STREQ(v.szShareName, "") << "no file system, no share";
    EXPECT_EQ(v.total, 0u);
    EXPECT_EQ(v.status, 0);
    ASSERT_EQ(ZUVOSATAGetVolInfo("sdf", &v), 0);
    EXPECT_STREQ(v.szShareName, "satashare3-1");
    EXPECT_STREQ(v.szFSName, "ext4");
    EXPECT_EQ(v.status, 1);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSATAGetVolInfo(nullptr, &v), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

} // namespace
