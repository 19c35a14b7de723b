// Shares of USB and eSATA disks through the share set: they live at the root of their volume, which only a new
// share may take; a flag change and a rename keep them there, and the share map, which finds such a share again
// when its disk comes back, follows both.
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/extdisk_fixture.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvoshares/errors.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"

using namespace zuvo::test;

namespace {

constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
constexpr char kShareMap[] = "/usr/zuvo/etc/share_right.map";
constexpr char kUsbRoot[] = "/volumeUSB1/usbshare1-1";
constexpr char kPhases[] = "/tmp/usb_phases.log";

void InstallPhaseRecorder()
{
    WriteFile("/usr/libexec/share_set/usb",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 $ORIGIN_SHARE_NAME:$ORIGIN_SHARE_PATH $SHARE_NAME:$SHARE_PATH $RESULT\" >> /tmp/usb_phases.log\n",
              0755);
}

// A record of the model's share, read through the lookup, whose name or path the test may point elsewhere: the
// share set leaves the caller's record to the caller.
struct Stored {
    ZUVOSHARE *p = nullptr;
    explicit Stored(const char *szName) { EXPECT_EQ(ZUVOShareGet(szName, &p), 0) << szName; }
    ~Stored() { ZUVOShareFree(p); }
    Stored(const Stored &) = delete;
    Stored &operator=(const Stored &) = delete;
};

std::string Section(const std::string &name)
{
    const std::string conf = ReadFile(kSmbConf);
    const size_t at = conf.find("[" + name + "]\n");
    return at == std::string::npos ? "" : conf.substr(at, conf.find("\n[", at + 1) - at);
}

// The error code and what was logged, for the message of a failed store.
std::string Errors()
{
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%04X\n", ZUVLCErrGet());
    std::string all = code;
    for (const std::string &line : SyslogTexts()) {
        all += line + "\n";
    }
    return all;
}

} // namespace

// A disk's share is created at its volume's root, where the disk's files already are; an existing share may
// not move onto such a root.
TEST(ShareSetUsb, ANewShareTakesTheRootOfAUsbOrEsataVolumeAndNoExistingShareMovesOntoOne)
{
    struct Case {
        const char *what;
        const char *device;
        const char *root;
        const char *name;
    } cases[] = {
        {"USB", "sdr1", "/volumeUSB2/usbshare2-1", "usbshare2-1"},
        {"eSATA", "sdf1", "/volumeSATA2/satashare2-1", "satashare2-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOutShareModelOnVolumes();
        MountExtVolume(c.device, c.root, 16 * kExtMiB);
        WriteFile(std::string(c.root) + "/holiday.jpg", "jpeg");
        const std::string name = c.name, root = c.root;
        std::string empty;
        ZUVOSHARE share{};
        share.szName = const_cast<char *>(name.c_str());
        share.szPath = const_cast<char *>(root.c_str());
        share.szComment = share.szInvalidUsers = share.szWriteList = share.szReadList = empty.data();
        share.fType = ZUVO_SHARE_TYPE_READ_WRITE;
        share.fBrowseable = 1;
        ASSERT_EQ(ZUVOShareSet(nullptr, &share, nullptr), 0) << Errors();
        EXPECT_EQ(ReadFile(root + "/holiday.jpg"), "jpeg");
        EXPECT_EQ(ListDir(root), std::vector<std::string>{"holiday.jpg"});
        Stored created(c.name);
        ASSERT_NE(created.p, nullptr);
        EXPECT_STREQ(created.p->szPath, c.root);
        EXPECT_NE(Section(name).find("\tpath=" + root + "\n"), std::string::npos) << Section(name);
        EXPECT_EQ(SectionValue(kShareMap, name, "path"), root);

        // "photo" may not move onto the root of a second disk (its data would have to be the whole volume).
        MountExtVolume("sds1", "/volumeUSB3/usbshare3-1", 16 * kExtMiB);
        const std::string conf = ReadFile(kSmbConf);
        Stored photo("photo");
        ASSERT_NE(photo.p, nullptr);
        std::string target = "/volumeUSB3/usbshare3-1";
        photo.p->szPath = target.data();
        EXPECT_EQ(ZUVOShareSet("photo", photo.p, nullptr), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_EQ(ReadFile(kSmbConf), conf);
        EXPECT_TRUE(Exists("/volume2/photo"));
    }
}

// The recycle-bin switch of a USB share: the plug-ins see one name and one path, nothing is staged on the
// disk, and the disk's map entry takes the new flag.
TEST(ShareSetUsb, AFlagChangeMovesNothingAndTheShareMapTakesIt)
{
    LayOutShareModelOnVolumes();
    InstallPhaseRecorder();
    WriteFile(std::string(kUsbRoot) + "/song", "la");
    Stored usb("usbshare1-1");
    ASSERT_NE(usb.p, nullptr);
    usb.p->flags |= ZUVO_SHARE_RECYCLE;
    ASSERT_EQ(ZUVOShareSet("usbshare1-1", usb.p, nullptr), 0) << Errors();
    EXPECT_EQ(ListDir(kUsbRoot), std::vector<std::string>{"song"});
    EXPECT_EQ(ReadFile(std::string(kUsbRoot) + "/song"), "la");
    EXPECT_NE(Section("usbshare1-1").find("\tenable recycle bin=yes\n"), std::string::npos);
    EXPECT_EQ(SectionValue(kShareMap, "usbshare1-1", "enable recycle bin"), "yes");
    ZUVOSHARE *mapped = nullptr;
    EXPECT_EQ(ZUVOShareMapGet("usbshare1-1", &mapped), 2);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->flags & ZUVO_SHARE_RECYCLE, static_cast<uint32_t>(ZUVO_SHARE_RECYCLE));
    EXPECT_STREQ(mapped->szPath, kUsbRoot);
    ZUVOShareFree(mapped);
    EXPECT_EQ(ReadFile(kPhases), "--pre usbshare1-1:/volumeUSB1/usbshare1-1 usbshare1-1:/volumeUSB1/usbshare1-1 0\n"
                                 "--post usbshare1-1:/volumeUSB1/usbshare1-1 usbshare1-1:/volumeUSB1/usbshare1-1 0\n");
}

// A rename keeps the share at its root (an unchanged path is never refused) and carries the map entry and the
// USB copy destination to the new name.
TEST(ShareSetUsb, ARenameStaysAtTheRootAndCarriesTheMapEntryAndTheCopyDestination)
{
    LayOutShareModelOnVolumes();
    SetDefaultsKey("usbcopy", "yes");
    WriteFile("/etc/zuvoinfo.conf", "usbcopyfolder=\"usbshare1-1\"\n");
    InstallTool("/usr/zuvo/bin/zuvousbcam");
    WriteFile(std::string(kUsbRoot) + "/song", "la");
    // The disk's map entry as an earlier store left it.
    {
        Stored usb("usbshare1-1");
        ASSERT_NE(usb.p, nullptr);
        ASSERT_EQ(ZUVOShareSet("usbshare1-1", usb.p, nullptr), 0) << Errors();
    }
    ASSERT_EQ(SectionValue(kShareMap, "usbshare1-1", "display name"), "usbshare1-1");

    Stored usb("usbshare1-1");
    ASSERT_NE(usb.p, nullptr);
    std::string name = "usbdisk";
    usb.p->szName = name.data();
    ASSERT_EQ(ZUVOShareSet("usbshare1-1", usb.p, nullptr), 0) << Errors();

    Stored renamed("usbdisk");
    ASSERT_NE(renamed.p, nullptr);
    EXPECT_STREQ(renamed.p->szPath, kUsbRoot);
    ZUVOSHARE *gone = nullptr;
    EXPECT_EQ(ZUVOShareGet("usbshare1-1", &gone), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_NOT_FOUND);
    ZUVOShareFree(gone);
    EXPECT_EQ(Section("usbshare1-1"), "");
    EXPECT_NE(Section("usbdisk").find("\tpath=/volumeUSB1/usbshare1-1\n"), std::string::npos);
    EXPECT_EQ(ReadFile(std::string(kUsbRoot) + "/song"), "la");
    EXPECT_EQ(ListDir(kUsbRoot), std::vector<std::string>{"song"});
    EXPECT_EQ(SectionValue(kShareMap, "usbdisk", "display name"), "usbdisk");
    EXPECT_EQ(SectionValue(kShareMap, "usbdisk", "path"), kUsbRoot);
    EXPECT_EQ(SectionValue(kShareMap, "usbshare1-1", "path"), std::nullopt);
    EXPECT_EQ(KeyValue("/etc/zuvoinfo.conf", "usbcopyfolder"), "usbdisk");
}
