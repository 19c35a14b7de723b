// A listing holds what it asks of the disks and of the small disk tables still while it runs: a later reader
// in the same listing meets what the first one met, the next listing meets what changed, and a failure is
// met (and reported) again by each reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "storage/fs/fs_enum_scope.h"
#include "tests/support/extdisk_fixture.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/extdisk.h"

using namespace zuvo::test;
using zuvo::storage::detail::FsEnumScope;
using zuvo::storage::detail::FsKeyValueGet;
using zuvo::storage::detail::FsTableFopen;

namespace {

// Overwrites bytes in place. The file is opened without truncation, so its size and the bytes
// around the patch stay as they were.
void Patch(const std::string &path, off_t at, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Returns the sector's first six bytes, which is why the texts patched in are six characters long.
// A blank sector gives six NULs, not an empty string, and a failed read gives "failed".
std::string SectorText(const char *disk, unsigned long long sector)
{
    char buf[512] = {};
    if (ZUVOReadOneSectorFromDev(disk, sector, buf) != 0) {
        return "failed";
    }
    return std::string(buf, 6);
}

// Sectors are 512 bytes, so 16384 of them give 8. A failed size query gives 0, and a part of a MiB
// is cut off.
unsigned long long MiB(const char *path)
{
    unsigned long long sectors = 0;
    return ZUVODiskSizeGet(path, &sectors) == 1 ? sectors * 512 / kExtMiB : 0;
}

TEST(FsEnumScope, ADisksFirstSectorAndSizeHoldForOneListing)
{
    AddUsbDisk("sdq", 1, 8 * kExtMiB);
    Patch("/dev/sdq", 0, "first!");
    Patch("/dev/sdq", 512, "second");
    {
        FsEnumScope listing;
        // This read and the size query below make the listing's copies; the disk is changed after
        // them.
        EXPECT_EQ(SectorText("sdq", 0), "first!");
        EXPECT_EQ(MiB("/dev/sdq"), 8u);
        Patch("/dev/sdq", 0, "again!");
        Patch("/dev/sdq", 512, "later!");
        ASSERT_EQ(truncate("/dev/sdq", 16 * kExtMiB), 0);
        EXPECT_EQ(SectorText("/dev/sdq", 0), "first!") << "by name or by path, one reading a listing";
        EXPECT_EQ(SectorText("sdq", 1), "later!") << "only the first sector is kept";
        EXPECT_EQ(MiB("/dev/sdq"), 8u);
        DISK_USB_INFO usb{};
        // A different call from the one in MiB, yet it has to agree with the size the listing
        // already holds.
        ASSERT_EQ(ZUVODiskUSBGetInfo("sdq", &usb), 0);
        EXPECT_EQ(usb.sizeMiB, 8u) << "the same size question";
    }
    // The first listing ended with its block, so this one starts empty and asks the disk again.
    FsEnumScope next;
    EXPECT_EQ(SectorText("sdq", 0), "again!");
    EXPECT_EQ(MiB("/dev/sdq"), 16u);
}

TEST(FsEnumScope, ADiskThatFailsIsAskedAgain)
{
    AddUsbDisk("sdr", 2);
    FsEnumScope listing;
    WriteFile("/.standin/gone/dev/sdr", "");
    unsigned long long sectors = 0;
    EXPECT_EQ(ZUVODiskSizeGet("/dev/sdr", &sectors), 0) << "gone";
    EXPECT_EQ(SectorText("sdr", 0), "failed");
    EXPECT_EQ(SectorText("sdr", 0), "failed");
    int logged = 0;
    for (const std::string &text : SyslogTexts()) {
        logged += text.find("failed to open device [/dev/sdr]") != std::string::npos;
    }
    // One line for each of the two sector reads. The size query also failed, but it does not add a
    // line with this text.
    EXPECT_EQ(logged, 2) << "each reader meets the failure";
    RemoveTree("/.standin/gone/dev/sdr");
    // The failure was not kept, so the same listing now gets a real answer.
    EXPECT_EQ(ZUVODiskSizeGet("/dev/sdr", &sectors), 1);
    EXPECT_NE(SectorText("sdr", 0), "failed");
}

// A disk whose first sector does not read is unreadable for each reader of a listing, and each meets the
// failure; once it reads, the listing takes it as readable.
TEST(FsEnumScope, AnUnreadableDiskIsToldAndReportedToEachReader)
{
    // 100 bytes are less than one 512-byte sector: the disk opens, but its first sector does not
    // read.
    AddUsbDisk("sds", 3, 100);
    FsEnumScope listing;
    EXTDISK_VOL_INFO v{};
    for (int i = 0; i < 2; ++i) {
        // The call itself succeeds for an unreadable disk; the trouble shows only in the status.
        ASSERT_EQ(ZUVODiskUSBDevGetVolInfo("sds", &v), 0);
        EXPECT_EQ(v.status, ZUVO_EXTDISK_STATUS_UNREADABLE) << i;
    }
    int logged = 0;
    for (const std::string &text : SyslogTexts()) {
        logged += text.find("failed to read device [/dev/sds]") != std::string::npos;
    }
    EXPECT_EQ(logged, 2);
    // Now the first sector is complete, and the listing that was told of the failure twice reads
    // it.
    ASSERT_EQ(truncate("/dev/sds", static_cast<off_t>(kExtMiB)), 0);
    ASSERT_EQ(ZUVODiskUSBDevGetVolInfo("sds", &v), 0);
    EXPECT_NE(v.status, ZUVO_EXTDISK_STATUS_UNREADABLE);
}

// Turns the three results of a key look-up into text: the value when the result is positive,
// "none" when the key is not found, "failed" when the file cannot be read.
std::string Value(const char *file, const char *key)
{
    char buf[64] = {};
    int rc = ZUVLCFileGetKeyValue(file, key, buf, sizeof buf, 0);
    return rc > 0 ? buf : rc == 0 ? "none" : "failed";
}

// A disk table that is not root's own file is read as one that cannot be opened, in a listing and out of one.
TEST(FsEnumScope, APlantedDiskTableIsNotRead)
{
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        // The planted table holds the key that is asked for, so a reader that accepted it would
        // return a value and not -1.
        Plant(kind, "/tmp/usbdiskapplying", "sdq=init\n");
        for (bool listing : {false, true}) {
            // Opened anew in each round, after the planting, so the listing has no earlier copy of
            // the table to answer from.
            std::optional<FsEnumScope> scope;
            if (listing) {
                scope.emplace();
            }
            char buf[32] = "";
            ZUVLCErrSet(0);
            EXPECT_EQ(FsKeyValueGet("/tmp/usbdiskapplying", "sdq", buf, sizeof buf, 0), -1) << listing;
            EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
            EXPECT_EQ(FsTableFopen("/tmp/usbdiskapplying"), nullptr);
        }
        Unplant(kind, "/tmp/usbdiskapplying");
    }
}

// Nor is one put in place of root's table between the look and the open, by either reader, in a listing
// or out of one; a FIFO put there blocks neither.
TEST(FsEnumScope, ADiskTableSwappedBeforeTheOpenIsNotRead)
{
    constexpr char kTable[] = "/tmp/usbdiskapplying";
    // True when the table was read, and for a key also when the look-up failed with some error
    // other than the open error. The callers expect false.
    auto reads = [&](bool keyValue) {
        char buf[32] = "";
        if (keyValue) {
            return FsKeyValueGet(kTable, "sdq", buf, sizeof buf, 0) != -1 || ZUVLCErrGet() != ZUVLC_ERR_OPEN;
        }
        FILE *fp = FsTableFopen(kTable);
        if (fp != nullptr) {
            fclose(fp);
        }
        return fp != nullptr;
    };
    for (Planted kind : PlantableKinds()) {
        for (bool listing : {false, true}) {
            for (bool keyValue : {true, false}) {
                SCOPED_TRACE(std::string(PlantedName(kind)) + (listing ? " in a listing" : "") +
                             (keyValue ? " for a key" : " for the table"));
                // A genuine table has to be there first: the reader's look must find it in order,
                // so that only the swap before the open is left to catch.
                WriteFile(kTable, "");
                std::optional<FsEnumScope> scope;
                if (listing) {
                    scope.emplace();
                }
                RacePlant race(kind, kTable, "sdq=init\n");
                EXPECT_FALSE(reads(keyValue));
                // Without this the round would pass even if the swap had never taken place.
                EXPECT_TRUE(race.Done());
                // Being refused is not enough: the reader must also leave the planted object and
                // its content alone.
                EXPECT_TRUE(StillPlanted(kind, kTable, "sdq=init\n"));
                Unplant(kind, kTable);
            }
        }
    }
    for (bool keyValue : {true, false}) {
        WriteFile(kTable, "");
        // Opening a FIFO for reading can block until a writer comes. In a child process the alarm
        // ends such a wait after five seconds, and the parent sees a failure instead of hanging.
        int rc = RunInChild([&] {
            alarm(5);
            RacePlant race(kTable, [&] {
                unlink(kTable);
                mkfifo(kTable, 0666);
            });
            bool read = reads(keyValue);
            // A swap that never happened is reported first, as 2, because the reader's result
            // means nothing then.
            return !race.Done() ? 2 : read ? 1 : 0;
        });
        EXPECT_EQ(rc, 0) << (keyValue ? "for a key" : "for the table") << "; 2: nothing was put there";
        unlink(kTable);
    }
}

TEST(FsEnumScope, TheDiskTablesAreReadOnceAListing)
{
    // Three disk tables start out filled, empty and missing, next to one file that is no disk
    // table. All four are rewritten inside the listing, and only the first two keep their old
    // answers there.
    WriteFile("/tmp/usbtab", "sdq=/devices/1-1\n");
    WriteFile("/tmp/usbdiskapplying", "");
    WriteFile("/etc/zuvoinfo.conf", "key=\"1\"\n");
    RemoveTree("/tmp/cardreader");
    {
        FsEnumScope listing;
        EXPECT_EQ(Value("/tmp/usbtab", "sdq"), "/devices/1-1");
        EXPECT_EQ(Value("/tmp/usbdiskapplying", "sdq"), "none");
        EXPECT_EQ(Value("/tmp/cardreader", "x"), "failed");
        WriteFile("/tmp/usbtab", "sdr=/devices/1-2\n");
        WriteFile("/tmp/usbdiskapplying", "sdq=init\n");
        WriteFile("/tmp/cardreader", "x=1\n");
        WriteFile("/etc/zuvoinfo.conf", "key=\"2\"\n");
        EXPECT_EQ(Value("/tmp/usbtab", "sdq"), "/devices/1-1") << "the listing's copy";
        EXPECT_EQ(Value("/tmp/usbtab", "sdr"), "none");
        EXPECT_EQ(Value("/tmp/usbdiskapplying", "sdq"), "none") << "an empty table is a table too";
        EXPECT_EQ(Value("/tmp/cardreader", "x"), "1") << "a table that was missing is read when it is there";
        EXPECT_EQ(Value("/etc/zuvoinfo.conf", "key"), "2") << "no disk table";
    }
    // With the listing over, the same questions go to the files again and meet the rewritten
    // content.
    EXPECT_EQ(Value("/tmp/usbtab", "sdr"), "/devices/1-2");
    EXPECT_EQ(Value("/tmp/usbdiskapplying", "sdq"), "init");
}

} // namespace
