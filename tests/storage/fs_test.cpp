/*
 * Exercises the storage library's file-system queries against a world laid out in a sandbox. A
 * test sets up real tmpfs mounts, a made-up text bound over /proc/mounts, or bytes at fixed
 * offsets of a device file, and then compares the answers of the calls. The text and the real
 * mounts disagree in places, which shows whether an answer came from the table or from statfs.
 * Objects and lists handed out by the calls are freed by the test. Several tests clear the error
 * code first, so that a code left by an earlier call cannot pass for the new one.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/fs.h"

using namespace zuvo::test;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Owns the array that FSInfoGetAll hands out, so that it is freed even when a failed ASSERT leaves
// the test early. The test must set n to the number of requested paths, not to the returned count:
// with three paths and two found, all three slots need a visit.
struct FsList {
    FS_INFO **slots = nullptr;
    int n = 0;
    ~FsList()
    {
        for (int i = 0; i < n && slots; ++i) {
            // A path without a mount leaves a null slot, and that null is passed on here as well.
            FSInfoFree(slots[i]);
        }
        // The entries have to go first, because the array holds the pointers to them.
        std::free(slots);
    }
};

// Builds a path list for FSInfoGetAll, which fills its slots in the order given here. The caller
// frees the list with ZUVLCSzListFree.
ZUVLSZLIST *List(std::initializer_list<const char *> items)
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    for (const char *item : items) {
        ZUVLCSzListPush(&list, item);
    }
    return list;
}

TEST(FSInfo, DescribesARealMountFromTheKernel)
{
    MountTmpfs("/volume1", 64 * kMiB, "/dev/md2");
    FS_INFO *info = nullptr;
    ASSERT_EQ(FSInfoGet("/volume1", &info), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->szMountPath, "/volume1");
    EXPECT_STREQ(info->szDevice, "/dev/md2");
    EXPECT_EQ(info->totalBytes, 64 * kMiB);
    EXPECT_GT(info->availBytes, 0u);
    EXPECT_LE(info->availBytes, info->totalBytes);
    EXPECT_EQ(info->type, ZUVO_FS_EXT3) << "tmpfs counts as ext3";
    EXPECT_EQ(info->access, ZUVO_FS_ACCESS_RW);
    FSInfoFree(info);

    MakeDirs("/volume1/share");
    // A non-null start value makes the null check below meaningful: the call itself must clear the
    // pointer when it finds no mount.
    info = reinterpret_cast<FS_INFO *>(1);
    EXPECT_EQ(FSInfoGet("/volume1/share", &info), 0) << "a folder on a volume is no mount point";
    EXPECT_EQ(info, nullptr);

    // The remount changes the flags of the existing mount, so the next query must read the current
    // state to answer RO.
    ASSERT_EQ(mount(nullptr, "/volume1", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ASSERT_EQ(FSInfoGet("/volume1", &info), 1);
    EXPECT_EQ(info->access, ZUVO_FS_ACCESS_RO);
    FSInfoFree(info);

    EXPECT_EQ(FSInfoGet(nullptr, &info), -1);
    EXPECT_EQ(FSInfoGet("/volume1", nullptr), -1);
}

TEST(FSInfo, OneSlotPerRequestedPathInListOrder)
{
    MountTmpfs("/volume1", 8 * kMiB, "/dev/md2");
    MountTmpfs("/volume2", 16 * kMiB, "/dev/md3");
    // The list order differs from the mount order and has a gap in the middle, so slot 0 must be
    // /dev/md3, slot 1 null and slot 2 the 8 MiB volume. The result 2 counts the filled slots
    // only.
    ZUVLSZLIST *paths = List({"/volume2", "/nowhere", "/volume1"});
    FsList out;
    out.n = 3;
    ASSERT_EQ(FSInfoGetAll(paths, &out.slots), 2);
    ASSERT_NE(out.slots[0], nullptr);
    EXPECT_STREQ(out.slots[0]->szDevice, "/dev/md3");
    EXPECT_EQ(out.slots[1], nullptr);
    ASSERT_NE(out.slots[2], nullptr);
    EXPECT_EQ(out.slots[2]->totalBytes, 8 * kMiB);
    ZUVLCSzListFree(paths);

    FS_INFO **none = reinterpret_cast<FS_INFO **>(1);
    EXPECT_EQ(FSInfoGetAll(nullptr, &none), -1);
    EXPECT_EQ(none, nullptr);
}

// The table as the kernel would show it on the appliance; the paths that exist are real tmpfs mounts.
void FakeMountTable()
{
    // To statfs both volumes are tmpfs, which counts as ext3, while the text below calls /volume1
    // ext4. An ext4 answer can therefore come from the table alone.
    MountTmpfs("/volume1", 8 * kMiB, "/dev/md2");
    MountTmpfs("/volume2", 8 * kMiB, "/dev/md3");
    // /volume1 and /volume2 have two lines each, to show which line counts, and /volume10 shares
    // its first letters with /volume1, to show how paths are compared. The USB path stands in the
    // text without being mounted here.
    BindFile("/proc/mounts",
             "rootfs / rootfs rw 0 0\n"
             "proc /proc proc rw,nosuid 0 0\n"
             "/dev/md2 /volume1 ext4 rw,relatime 0 0\n"
             "none /volume1 aufs rw 0 0\n"
             "/dev/md3 /volume2 ext3 ro,relatime 0 0\n"
             "/dev/md4 /volume2 ext3 rw,relatime 0 0\n"
             "/dev/sdq1 /volumeUSB1/usbshare1-1 vfat ro 0 0\n"
             "/dev/loop0 /volume1/share/iso iso9660 ro 0 0\n"
             "/dev/md10 /volume10 ext4 rw 0 0\n");
}

TEST(FSInfoTable, MountTypeExt4WinsOverMagicAndTheLastEntryOfAPathWins)
{
    FakeMountTable();
    ZUVLSZLIST *paths = List({"/volume1", "/volume2", "/proc", "/volumeUSB1/usbshare1-1"});
    FsList out;
    out.n = 4;
    EXPECT_EQ(FSInfoGetAll(paths, &out.slots), 2) << "/volume2 counts once though the table lists it twice";
    ASSERT_NE(out.slots[0], nullptr);
    EXPECT_EQ(out.slots[0]->type, ZUVO_FS_EXT4) << "the aufs entry after it is skipped";
    EXPECT_STREQ(out.slots[0]->szDevice, "/dev/md2");
    ASSERT_NE(out.slots[1], nullptr);
    // The first line of /volume2 says /dev/md3 and ro, the second /dev/md4 and rw. Device and
    // access must both come from the second, not be mixed.
    EXPECT_STREQ(out.slots[1]->szDevice, "/dev/md4");
    EXPECT_EQ(out.slots[1]->access, ZUVO_FS_ACCESS_RW);
    EXPECT_EQ(out.slots[2], nullptr) << "procfs is no file system of the table";
    EXPECT_EQ(out.slots[3], nullptr) << "a mount point that statfs cannot read is left out";
    bool logged = false;
    for (const std::string &t : SyslogTexts()) {
        logged |= t.find(" Failed to statfs /volumeUSB1/usbshare1-1") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    ZUVLCSzListFree(paths);
}

// The prefix is compared as plain text, so "/volume1" also lets /volume10 through, unlike the
// whole-component match of ZUVOFSHasMountPoint. Without a filter the nine lines give eight paths:
// the aufs line is dropped, while /volume2 is listed twice.
TEST(FSPathEnum, FiltersByAccessAndPrefixInTableOrder)
{
    FakeMountTable();
    struct Case {
        FS_PATH_FILTER filter;
        // False passes a null filter pointer, which is a different input from a filter without a
        // prefix.
        bool useFilter;
        std::vector<std::string> want;
    } cases[] = {
        {{nullptr, 0}, false,
         {"/", "/proc", "/volume1", "/volume2", "/volume2", "/volumeUSB1/usbshare1-1", "/volume1/share/iso", "/volume10"}},
        {{nullptr, ZUVO_FS_FILTER_RO}, true, {"/volume2", "/volumeUSB1/usbshare1-1", "/volume1/share/iso"}},
        {{"/volume1", ZUVO_FS_FILTER_RW}, true, {"/volume1", "/volume10"}},
        {{"/volume1", ZUVO_FS_FILTER_RW | ZUVO_FS_FILTER_RO}, true, {"/volume1", "/volume1/share/iso", "/volume10"}},
    };
    for (const Case &c : cases) {
        ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
        ASSERT_EQ(ZUVOFSPathEnum(c.useFilter ? &c.filter : nullptr, &list), 0);
        std::vector<std::string> got;
        for (int i = 0; i < list->nItem; ++i) {
            got.emplace_back(ZUVLCSzListGet(list, i));
        }
        EXPECT_EQ(got, c.want);
        ZUVLCSzListFree(list);
    }
    // The caller has to bring an allocated list; a null one is refused, not created.
    ZUVLSZLIST *none = nullptr;
    EXPECT_EQ(ZUVOFSPathEnum(nullptr, &none), -1);
}

// The answer is 1 when a mount lies at the path or below it. It comes from the table, since no
// /volume1/share folder is made here. "/volume" gets 0 although it is the beginning of "/volume1".
TEST(FSHasMountPoint, MatchesWholeComponentsOnly)
{
    FakeMountTable();
    EXPECT_EQ(ZUVOFSHasMountPoint("/volume1"), 1);
    EXPECT_EQ(ZUVOFSHasMountPoint("/volume1/"), 1);
    EXPECT_EQ(ZUVOFSHasMountPoint("/volume1/share"), 1) << "the iso mount lies below it";
    EXPECT_EQ(ZUVOFSHasMountPoint("/volume"), 0);
    EXPECT_EQ(ZUVOFSHasMountPoint("/volume3"), 0);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOFSHasMountPoint(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(FSVolPathToDevPath, FindsTheVolumeByWholeComponent)
{
    MountTmpfs("/volume1", 8 * kMiB, "/dev/md2");
    // Both names begin with "/volume1", so a plain text comparison could answer /dev/md2 for
    // /volume10/x.
    MountTmpfs("/volume10", 8 * kMiB, "/dev/md10");
    MakeDirs("/volume10/x");
    char dev[64];
    ASSERT_EQ(ZUVOFSVolPathToDevPath("/volume10/x", dev, sizeof(dev)), 0);
    EXPECT_STREQ(dev, "/dev/md10");
    ASSERT_EQ(ZUVOFSVolPathToDevPath("/volume1", dev, sizeof(dev)), 0);
    EXPECT_STREQ(dev, "/dev/md2");
    // A path that is already a device comes back unchanged, and no volume is needed for it.
    ASSERT_EQ(ZUVOFSVolPathToDevPath("/dev/sdb1", dev, sizeof(dev)), 0);
    EXPECT_STREQ(dev, "/dev/sdb1");

    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOFSVolPathToDevPath("/tmp", dev, sizeof(dev)), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0) << "no volume holds it: no code";
    // The volume is mounted, yet the path below it must exist too. This failure sets a code,
    // unlike the one for /tmp.
    EXPECT_EQ(ZUVOFSVolPathToDevPath("/volume1/missing", dev, sizeof(dev)), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x2A00);
    // "/dev/md10" needs 10 bytes with its terminator, so 5 cannot hold it.
    EXPECT_EQ(ZUVOFSVolPathToDevPath("/volume10", dev, 5), -1) << "a device name cut short is refused";
    EXPECT_EQ(ZUVOFSVolPathToDevPath("/volume1", dev, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(FSAvailAndType, ComeFromStatfsOfThePath)
{
    MountTmpfs("/volume1", 32 * kMiB, "/dev/md2");
    MakeDirs("/volume1/share");
    unsigned long long avail = ZUVOFSGetFSAvailSize("/volume1/share");
    EXPECT_GT(avail, 31 * kMiB);
    EXPECT_LE(avail, 32 * kMiB);
    WriteFile("/volume1/share/big", std::string(8 * kMiB, 'x'));
    // Asked at the mount point instead of the folder: both lie on one file system, so 8 MiB
    // written below must be missing here.
    EXPECT_LE(ZUVOFSGetFSAvailSize("/volume1"), avail - 8 * kMiB);
    // Failure is reported as 0, so the result alone does not tell it from a full file system.
    EXPECT_EQ(ZUVOFSGetFSAvailSize(nullptr), 0u);
    EXPECT_EQ(ZUVOFSGetFSAvailSize("/volume1/missing"), 0u);

    EXPECT_EQ(ZUVOGetFSType("/volume1/share", 0), ZUVO_FS_EXT3);
    EXPECT_EQ(ZUVOGetFSType("/proc", 0), -1) << "procfs is unknown";
    EXPECT_EQ(ZUVOGetFSType("/volume1/missing", 0), -1);
    // With 1 as second argument the path is ignored, even a null one. The same missing path gives
    // -1 from /proc and ext3 from the tmpfs.
    ASSERT_EQ(chdir("/proc"), 0);
    EXPECT_EQ(ZUVOGetFSType("/volume1/missing", 1), -1) << "the working directory's file system is asked";
    ASSERT_EQ(chdir("/volume1"), 0);
    EXPECT_EQ(ZUVOGetFSType("/volume1/missing", 1), ZUVO_FS_EXT3);
    EXPECT_EQ(ZUVOGetFSType(nullptr, 1), ZUVO_FS_EXT3);
    EXPECT_EQ(ZUVOGetFSType(nullptr, 0), -1);
}

TEST(FSNames, IdsAndBitsOfTheNineNames)
{
    const char *names[] = {"reiserfs", "vfat", "ext3", "ext4", "ntfs", "cifs", "hfsplus", "iso9660", "udf"};
    // The position in the array is the ID and the shift gives its bit: ext4 stands at 3, so its
    // bit is 8. An unknown name gives ID -1 but no bit, 0.
    for (int id = 0; id < 9; ++id) {
        EXPECT_EQ(ZUVOFSGetFSIDByName(names[id]), id) << names[id];
        EXPECT_EQ(ZUVOFSTypeIndexGet(names[id]), 1 << id) << names[id];
    }
    EXPECT_EQ(ZUVOFSGetFSIDByName("EXT4"), -1) << "names are case-sensitive";
    bool logged = false;
    for (const std::string &t : SyslogTexts()) {
        logged |= t.find(" EXT4 is not valid file system name.") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(ZUVOFSGetFSIDByName(nullptr), -1);
    EXPECT_EQ(ZUVOFSTypeIndexGet("xfs"), 0);
    EXPECT_EQ(ZUVOFSTypeIndexGet(nullptr), 0);
}

// A device with the super-block bytes of a file system at byte 1024.
void SuperBlock(const std::string &dev, std::vector<std::pair<size_t, uint8_t>> bytes)
{
    // AddDisk takes the bare name, so the five characters of "/dev/" are cut off.
    AddDisk(dev.substr(5), 8192);
    std::vector<uint8_t> sb(512, 0);
    for (const auto &[off, v] : bytes) {
        sb[off] = v;
    }
    // Sector 2 of 512 bytes starts at byte 1024, so offset 56 of the block is byte 1080 of the
    // device.
    WriteSector(dev, 2, sb);
}

TEST(FSExtType, ToldApartByTheSuperBlock)
{
    SuperBlock("/dev/sda3", {{56, 0x53}, {57, 0xEF}, {96, 0x40}});
    // Bytes 96 to 99 read little-endian give 0x40000002, where the 0x40 bit that made sda3 ext4 is
    // clear. Read the other way round they give 0x02000040, where it is set.
    SuperBlock("/dev/sdb3", {{56, 0x53}, {57, 0xEF}, {96, 0x02}, {99, 0x40}});
    SuperBlock("/dev/sdc1", {{0, 0x48}, {1, 0x2B}});
    SuperBlock("/dev/sdd1", {{0, 0x48}, {1, 0x58}});
    SuperBlock("/dev/sde1", {{56, 0xEF}, {57, 0x53}});
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath("/dev/sda3"), ZUVO_FS_EXT4);
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath("/dev/sdb3"), ZUVO_FS_EXT3) << "the feature word is little-endian";
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath("/dev/sdc1"), ZUVO_FS_HFSPLUS);
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath("/dev/sdd1"), ZUVO_FS_HFSPLUS);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath("/dev/sde1"), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0xD900);
    EXPECT_EQ(ZUVOFSGetExtType("/dev/sdc1"), -1) << "HFS Plus is no ext";
    EXPECT_EQ(ZUVOFSGetExtType("/dev/sda3"), ZUVO_FS_EXT4);
    EXPECT_EQ(ZUVOFSGetExtTypeByFSPath("/dev/sdb3"), ZUVO_FS_EXT3);

    // The file ends 76 bytes into the super-block, so it opens but the read comes up short.
    WriteFile("/dev/sdf1", std::string(1100, '\0'));
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath("/dev/sdf1"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath("/dev/sdg1"), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_EQ(ZUVOFSGetExtTypeByDevPath(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(FSExtType, OfAVolumeIsOfItsMountedDevice)
{
    // The mount itself is a tmpfs, so ext4 can only come from the bytes written to the device it
    // names.
    SuperBlock("/dev/md2", {{56, 0x53}, {57, 0xEF}, {96, 0x40}});
    MountTmpfs("/volume1", 8 * kMiB, "/dev/md2");
    EXPECT_EQ(ZUVOFSGetExtTypeByFSPath("/volume1"), ZUVO_FS_EXT4);
    EXPECT_EQ(ZUVOFSGetExtTypeByFSPath("/tmp"), -1);
}

TEST(FSRs2Fs, SignatureInSector128)
{
    // The disk must reach past sector 128, and 200 sectors do.
    AddDisk("sdq1", 200 * 512);
    AddDisk("sdr1", 200 * 512);
    std::string good = "ZuVoRs2Fs";
    WriteSector("/dev/sdq1", 128, std::vector<uint8_t>(good.begin(), good.end()), 52);
    // One letter short of the signature, so a comparison that accepts a beginning would wrongly
    // answer 1.
    std::string cut = "ZuVoRs2F";
    WriteSector("/dev/sdr1", 128, std::vector<uint8_t>(cut.begin(), cut.end()), 52);
    EXPECT_EQ(ZUVOFSRs2FsSignatureCheck("sdq1"), 1);
    EXPECT_EQ(ZUVOFSRs2FsSignatureCheck("/dev/sdr1"), 0);
    EXPECT_EQ(ZUVOFSRs2FsSignatureCheck("sds1"), 0);
    EXPECT_EQ(ZUVOFSRs2FsSignatureCheck(nullptr), 0);
}

}  // namespace
