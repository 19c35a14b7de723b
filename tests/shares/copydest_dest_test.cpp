#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/foreign_file.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/signal_recorder.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvoshares/copydest.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::test;

namespace {

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
using Signals = std::vector<int>;

std::string PublicSection()
{
    return "[public]\n\tpath=/volume1/public\n\tguest ok=yes\n\twriteable=yes\n\tbrowseable=yes\n";
}

class CopyDest : public testing::Test {
protected:
    void SetUp() override
    {
        LayOutShareModel(ModelSmbConf() + PublicSection());
        MakeDirs("/volume1/public");
        SetDefaultsKey("usbcopy", "yes");
        InstallTool("/usr/zuvo/bin/zuvousbcam");
    }

    std::optional<std::string> Dest(const char *key = "usbcopyfolder") { return KeyValue(kInfo, key); }

    SignalRecorder tolvd{"/var/run/tolvd.pid", "tolvd"};
};

// A share of its own volume: a tmpfs of sharePages free pages.
ZUVOSHARE ShareOn(const char *path, unsigned sharePages)
{
    MountTmpfs(path, uint64_t{sharePages} * 4096);
    ZUVOSHARE share{};
    share.szName = const_cast<char *>("dest");
    share.szPath = const_cast<char *>(path);
    return share;
}

// A plugged-in device whose data takes usedPages pages, waiting in "/tmp/usbdiskapplying".
void DeviceWaiting(const char *dev, const char *path, unsigned usedPages)
{
    MountTmpfs(path, 64 * 4096);
    WriteFile(std::string(path) + "/data", std::string(usedPages * 4096, 'x'));
    WriteFile("/tmp/usbdiskapplying", std::string("usbcopydev=") + dev + "\nusbcopypath=" + path +
                                          "\nsdcopydev=" + dev + "\nsdcopypath=" + path + "\n");
}

} // namespace

TEST_F(CopyDest, ClearingWritesAnEmptyDestinationAndSignalsTooSmall)
{
    for (int kind : {ZUVO_COPY_DEST_USB, ZUVO_COPY_DEST_SD}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(USBCopySetDestFolder(kind, nullptr), 0);
        EXPECT_EQ(tolvd.Received(), Signals{SIGUSR2});
    }
    EXPECT_NE(ReadFile(kInfo).find("usbcopyfolder=\"\"\n"), std::string::npos);
    EXPECT_NE(ReadFile(kInfo).find("sdcopyfolder=\"\"\n"), std::string::npos);
}

// Strictly more free room on the share than the device's data takes, and only then, is "go".
TEST_F(CopyDest, RoomOnTheShareDecidesTheSignal)
{
    struct Case {
        unsigned used;
        int expected;
    } cases[] = {{15, SIGUSR1}, {16, SIGUSR2}, {17, SIGUSR2}};
    ZUVOSHARE share = ShareOn("/volume9", 16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.used);
        const std::string devPath = "/tmp/dev" + std::to_string(c.used);
        DeviceWaiting("sdz1", devPath.c_str(), c.used);
        for (int kind : {ZUVO_COPY_DEST_USB, ZUVO_COPY_DEST_SD}) {
            EXPECT_EQ(USBCopySetDestFolder(kind, &share), 0);
            EXPECT_EQ(tolvd.Received(), Signals{c.expected});
        }
    }
    EXPECT_EQ(Dest(), "dest");
    EXPECT_EQ(Dest("sdcopyfolder"), "dest");
    EXPECT_TRUE(ToolCalls("/usr/zuvo/bin/zuvousbcam").empty());
}

TEST_F(CopyDest, WithoutAWaitingDeviceNothingIsSignalled)
{
    ZUVOSHARE share = ShareOn("/volume9", 16);
    // No device: the camera detection looks for one.
    EXPECT_EQ(USBCopySetDestFolder(ZUVO_COPY_DEST_USB, &share), 0);
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvousbcam").size(), 1u);
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvousbcam")[0].args, std::vector<std::string>{"--detect"});
    // A device without a data path, and one whose path is not mounted any more.
    for (const char *applying : {"usbcopydev=sdz1\n", "usbcopydev=sdz1\nusbcopypath=/tmp/gone\n"}) {
        SCOPED_TRACE(applying);
        WriteFile("/tmp/usbdiskapplying", applying);
        EXPECT_EQ(USBCopySetDestFolder(ZUVO_COPY_DEST_USB, &share), 0);
    }
    EXPECT_TRUE(tolvd.Received(200).empty());
    EXPECT_EQ(Dest(), "dest");
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvousbcam").size(), 1u);
}

// The device code's table lies in world-writable /tmp. What another user leaves at its name (their own table,
// a link or a second name of a table of root's, a FIFO) names no waiting device, also when it takes the place
// of root's table between the look and the open: root signals nothing on its word, and has the camera
// detection look for a device, as without a table. Root's own table with the same lines is believed.
TEST_F(CopyDest, APlantedDeviceTableNamesNoDevice)
{
    constexpr char kApplying[] = "/tmp/usbdiskapplying";
    ZUVOSHARE share = ShareOn("/volume9", 16);
    DeviceWaiting("sdz1", "/tmp/dev", 1);
    const std::string table = ReadFile(kApplying);
    ASSERT_EQ(unlink(kApplying), 0);
    size_t detections = 0;
    auto noDevice = [&] {
        EXPECT_EQ(USBCopySetDestFolder(ZUVO_COPY_DEST_USB, &share), 0);
        EXPECT_EQ(tolvd.ReceivedSoFar(), Signals{});
        EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvousbcam").size(), ++detections) << "the detection looks for one";
    };
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        Plant(kind, kApplying, table);
        noDevice();
        EXPECT_TRUE(StillPlanted(kind, kApplying, table));
        Unplant(kind, kApplying);

        WriteFile(kApplying, "");
        {
            RacePlant race(kind, kApplying, table);
            noDevice();
            EXPECT_TRUE(race.Done());
        }
        EXPECT_TRUE(StillPlanted(kind, kApplying, table));
        Unplant(kind, kApplying);
    }
    // A FIFO would hold the read for good: the call runs in a child that a hang shows as killed.
    const bool foreignFifo = HaveForeignFifo();
    if (foreignFifo) {
        PlantForeignFifo(kApplying);
    } else {
        ASSERT_EQ(mkfifo(kApplying, 0666), 0);
    }
    const int rc = RunInChild([&] {
        alarm(10);
        return USBCopySetDestFolder(ZUVO_COPY_DEST_USB, &share) == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "-1: the read of the FIFO hung";
    EXPECT_EQ(tolvd.ReceivedSoFar(), Signals{});
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvousbcam").size(), ++detections);
    if (foreignFifo) {
        ASSERT_EQ(umount(kApplying), 0);
    }
    ASSERT_EQ(unlink(kApplying), 0);

    WriteFile(kApplying, table);
    EXPECT_EQ(USBCopySetDestFolder(ZUVO_COPY_DEST_USB, &share), 0);
    EXPECT_EQ(tolvd.Received(), Signals{SIGUSR1});
    EXPECT_EQ(ToolCalls("/usr/zuvo/bin/zuvousbcam").size(), detections);
}

TEST_F(CopyDest, ModelWithoutCopyButtonIsWrittenButNeverSignalled)
{
    SetDefaultsKey("usbcopy", "no");
    EXPECT_EQ(USBCopySetDestFolder(ZUVO_COPY_DEST_USB, nullptr), 0);
    EXPECT_EQ(Dest(), "");
    EXPECT_TRUE(tolvd.Received(200).empty());
    SetDefaultsKey("sdcopy", "YES");
    EXPECT_EQ(USBCopySetDestFolder(ZUVO_COPY_DEST_USB, nullptr), 0);
    EXPECT_EQ(tolvd.Received(), Signals{SIGUSR2});
}

// The pid file may be stale or name another process: only the daemon itself is signalled.
TEST_F(CopyDest, OnlyTheDaemonNamedByThePidFileIsSignalled)
{
    SignalRecorder other{"/tmp/other.pid", "tolvd-other"};
    for (const std::string &pid : {std::to_string(other.Pid()), std::string("1"), std::string("0")}) {
        SCOPED_TRACE(pid);
        WriteFile("/var/run/tolvd.pid", pid + "\n");
        EXPECT_EQ(USBCopySetDestFolder(ZUVO_COPY_DEST_USB, nullptr), 0);
    }
    EXPECT_TRUE(other.Received(200).empty());
    EXPECT_TRUE(tolvd.Received(200).empty());
}

TEST_F(CopyDest, BadKindsAndArgumentsFail)
{
    char buf[64];
    EXPECT_EQ(USBCopySetDestFolder(0, nullptr), -1);
    EXPECT_EQ(USBCopySetDestFolder(3, nullptr), -1);
    EXPECT_EQ(USBCopyGetDestFolder(0, buf, sizeof buf), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_EQ(USBCopyGetDestFolder(ZUVO_COPY_DEST_USB, nullptr, 0), -1);
    EXPECT_EQ(USBCopyGetDestFolder(3, buf, sizeof buf), -1);
    EXPECT_TRUE(Logged("Failed to get destination folder of USB device copy"));
    EXPECT_EQ(USBCopyResetShareFolder(0, "music", "music"), -1);
    EXPECT_EQ(USBCopyResetShareFolder(ZUVO_COPY_DEST_USB, nullptr, "music"), -1);
    EXPECT_EQ(CheckUsbDefaultFolderExist(3, buf, sizeof buf), -1);
    EXPECT_EQ(CheckUsbDefaultFolderExist(ZUVO_COPY_DEST_USB, buf, 6), -1) << "no room for public";
    EXPECT_TRUE(Logged("Bad parameter"));
    EXPECT_FALSE(Dest().has_value());
    EXPECT_TRUE(tolvd.Received(200).empty());
}

// Reading a destination repairs one that is missing or names a deleted share; an empty one stays.
TEST_F(CopyDest, ReadingRepairsAMissingOrDeletedDestination)
{
    struct Case {
        const char *stored; // nullptr: no key
        bool withPublic;
        const char *expected;
    } cases[] = {
        {nullptr, true, "public"}, {"deleted", true, "public"}, {"", true, ""},
        {"music", true, "music"},  {nullptr, false, ""},        {"deleted", false, ""},
        {"photo", false, "photo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + (c.withPublic ? " with public" : ""));
        WriteSmbConf(ModelSmbConf() + (c.withPublic ? PublicSection() : ""), c.withPublic ? 1500000000 : 1500000100);
        WriteFile(kInfo, c.stored ? std::string("usbcopyfolder=\"") + c.stored + "\"\n" : "hostname=\"box\"\n");
        char buf[64] = "garbage";
        ASSERT_EQ(USBCopyGetDestFolder(ZUVO_COPY_DEST_USB, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.expected);
        EXPECT_EQ(Dest(), c.expected);
    }
}

TEST_F(CopyDest, DeletingTheDestinationShareResetsIt)
{
    EXPECT_EQ(USBCopyResetShareFolder(ZUVO_COPY_DEST_USB, "photo", "music"), 0);
    EXPECT_EQ(USBCopyResetShareFolder(ZUVO_COPY_DEST_USB, "Music", "music"), 0) << "names compare with case";
    EXPECT_FALSE(Dest().has_value());
    EXPECT_EQ(USBCopyResetShareFolder(ZUVO_COPY_DEST_USB, "music", "music"), 1);
    EXPECT_EQ(Dest(), "public");
    EXPECT_EQ(USBCopyResetShareFolder(ZUVO_COPY_DEST_SD, "public", "public"), 1);
    EXPECT_EQ(Dest("sdcopyfolder"), "");
    char buf[8];
    EXPECT_EQ(CheckUsbDefaultFolderExist(ZUVO_COPY_DEST_SD, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "public");
}
