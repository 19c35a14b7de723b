/*
 * Checks two lookups that start from a path: one fills a record about the volume that holds it,
 * the other answers 1 or 0 for whether that volume can be written. The second gives 0 for an
 * unknown path as well as for a read-only volume, so the error code has to tell the two apart. The
 * error is set to 0 before such a call, or a code left by an earlier one could pass the check.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>

#include "tests/support/extdisk_fixture.h"
#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

using namespace zuvo::test;

namespace {

// USB paths are read from the file system of their share folder, else of the volume folder.
TEST(MountVolInfoGet, ExternalPathsFallBackToTheVolumeFolder)
{
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 8 * kExtMiB);
    // This disk is mounted on the volume folder itself and has no share folder, so paths below it
    // can only be answered from the volume folder.
    MountExtVolume("sdr", "/volumeUSB2", 4 * kExtMiB);
    MountExtVolume("sde1", "/volumeSATA1/satashare1-1", 4 * kExtMiB, true);
    struct Case {
        const char *path;
        const char *volPath;
        const char *device;
        int number, kind, writable;
        unsigned long long total;
    } cases[] = {
        {"/volumeUSB1/usbshare1-1/photos/a.jpg", "/volumeUSB1/usbshare1-1", "/dev/sdq1", 1, ZUVO_VOLUME_USB, 1, 8},
        {"/volumeUSB2/x", "/volumeUSB2", "/dev/sdr", 2, ZUVO_VOLUME_USB, 1, 4},
        {"/volumeUSB2", "/volumeUSB2", "/dev/sdr", 2, ZUVO_VOLUME_USB, 1, 4},
        {"/volumeSATA1/satashare1-1", "/volumeSATA1/satashare1-1", "/dev/sde1", 1, ZUVO_VOLUME_SATA, 0, 4},
    };
    for (const Case &c : cases) {
        ZUVOVOLINFOLIST info{};
        info.pNext = &info;
        ASSERT_EQ(ZUVOMountVolInfoGet(c.path, &info), 0) << c.path;
        EXPECT_STREQ(info.szVolPath, c.volPath) << c.path;
        EXPECT_STREQ(info.szDevice, c.device) << c.path;
        EXPECT_EQ(info.number, c.number) << c.path;
        EXPECT_EQ(info.kind, c.kind) << c.path;
        // The record names the partition's device path and has container 8, for USB and eSATA
        // alike. Nodes of a listing differ: they hold the bare disk name and container 0.
        EXPECT_EQ(info.container, 8) << c.path;
        EXPECT_EQ(info.mounted, 1) << c.path;
        EXPECT_EQ(info.writable, c.writable) << c.path;
        EXPECT_EQ(info.totalBytes, c.total * kExtMiB) << c.path;
    }
    ZUVOVOLINFOLIST info{};
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOMountVolInfoGet("/volumeUSB3/usbshare3-1/x", &info), -1) << "nothing mounted there";
    EXPECT_EQ(ZUVLCErrGet(), 0x0600);
    EXPECT_EQ(ZUVOMountVolInfoGet("/tmp/x", &info), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(ZUVOMountVolInfoGet(nullptr, &info), -1);
    EXPECT_EQ(ZUVOMountVolInfoGet("/volumeUSB2/x", nullptr), 0) << "the record is optional";
}

TEST(VolumeIsWritable, ByTheVolumeThatHoldsThePath)
{
    // One faulty member of two leaves volume 4 writable, while two faulty members stop writes to
    // volume 5.
    InternalVolume degraded{4, true, "in_sync", "faulty"};
    InternalVolume crashed{5, true, "faulty", "faulty"};
    // Volume 3 exists but is not mounted, which differs from volume 9, which does not exist and
    // sets an error.
    AddInternalVolumes({{1}, {2}, {3, false}, degraded, crashed});
    // A remount changes a mount that is already there, so this has to come after the volumes are
    // added.
    ASSERT_EQ(mount(nullptr, "/volume2", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    MountExtVolume("sdq1", "/volumeUSB1/usbshare1-1", 4 * kExtMiB);
    MountExtVolume("sdr1", "/volumeUSB2/usbshare2-1", 4 * kExtMiB, true);
    struct Case {
        const char *path;
        int writable;
        int error; // 0: not looked at
    } cases[] = {
        {"/volume1/share/a.txt", 1, 0},
        {"/volume1", 1, 0},
        {"/volume2/share", 0, 0},      // read-only mount
        {"/volume3/share", 0, 0},      // not mounted
        {"/volume4/share", 1, 0},      // degraded still takes writes
        {"/volume5/share", 0, 0},      // crashed
        {"/volume9/share", 0, 0x0600}, // no such volume
        {"/volumeUSB1/usbshare1-1/dir/f", 1, 0},
        {"/volumeUSB2/usbshare2-1/dir/f", 0, 0},    // read-only mount
        {"/volumeUSB4/usbshare4-1/dir", 0, 0x0600}, // nothing mounted
        {"/tmp/x", 0, 0xBE00},
        {"/volumeUSB1/usbshare1", 0, 0xBE00}, // no volume form
    };
    for (const Case &c : cases) {
        // A well-formed path with no volume behind it gives 0x0600, and a path of no volume form
        // gives 0xBE00. "/volumeUSB1/usbshare1" is of the second kind because it lacks the
        // partition part, as in "usbshare1-1".
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOVolumeIsWritable(c.path), c.writable) << c.path;
        if (c.error != 0) {
            EXPECT_EQ(ZUVLCErrGet(), c.error) << c.path;
        }
    }
    // The lookup of the crashed volume succeeds, so the 0 above was a verdict on its state and not
    // a failed lookup.
    ZUVOVOLINFOLIST crashedInfo{};
    ASSERT_EQ(ZUVOMountVolInfoGet("/volume5", &crashedInfo), 0);
    EXPECT_EQ(crashedInfo.mounted, 1) << "listed, mounted, but not to be written";
    EXPECT_TRUE(SyslogContains("Fail to parse volume path from [/tmp/x]"));
    // The message names the volume, "/volume9", and not the full path that was asked about.
    EXPECT_TRUE(SyslogContains("Fail to get mount volume info of path [/volume9]. [0x0600 "));
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOVolumeIsWritable(nullptr), 0);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

} // namespace
