// The share-change road as the appliance meets it at start-up: "updater -c before_service_start" on an
// appliance of the release before per-share recycle bins, whose recycle-bin migration stores every share,
// internal, USB, eSATA, locked and mounted encrypted, and the service share "homes", through the share set.
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e_fixture.h"
#include "tests/support/migration_steps_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::test;

namespace {

using Lines = std::vector<std::string>;

constexpr char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
constexpr char kShareMap[] = "/usr/zuvo/etc/share_right.map";
constexpr char kShareCache[] = "/tmp/.db.zuvoshare.3827";
constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kAvahi[] = "/usr/zuvo/etc/rc.d/S99avahi.sh";
constexpr char kKeyDir[] = "/usr/zuvo/etc/.encrypt";

// Every phase of every share store, with the whole environment the script saw.
const char kPlugin[] = "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
                       "{ echo \"$1\"; env | LC_ALL=C sort; } >> /tmp/road.log\n";

struct RoadShare {
    const char *name;
    const char *path;
    uint32_t status; // the two low bits: 0 plain, 2 encrypted and mounted, 3 encrypted and locked
    const char *statusText;
};

// In the order the share list gives them: by name, case left aside.
const RoadShare kShares[] = {
    {"crypt", "/volume2/crypt", 2, "decrypt"},
    {"Docs", "/volume1/Docs", 0, "normal"},
    {"homes", "/volume1/homes", 0, "normal"},
    {"homesick", "/volume2/homesick", 0, "normal"},
    {"music", "/volume1/music", 0, "normal"},
    {"photo", "/volume2/photo", 0, "normal"},
    {"satashare", "/volumeSATA/satashare", 0, "normal"},
    {"usbshare1-1", "/volumeUSB1/usbshare1-1", 0, "normal"},
    {"vault", "/volume1/@vault@", 3, "encrypt"},
};

std::string PhaseEnvironment(const char *phase, const RoadShare &s)
{
    const std::string status = s.statusText;
    return std::string(phase) + "\nORIGIN_SHARE_NAME=" + s.name + "\nORIGIN_SHARE_PATH=" + s.path +
           "\nORIGIN_SHARE_STATUS=" + status +
           "\nPATH=/sbin:/bin:/usr/sbin:/usr/bin:/usr/zuvo/sbin:/usr/zuvo/bin:/usr/local/sbin:/usr/local/bin"
           "\nPWD=/\nRESULT=0\nSHARE_NAME=" +
           s.name + "\nSHARE_PATH=" + s.path + "\nSHARE_STATUS=" + status + "\n";
}

// The settings file after a run: the global switch gone, the home folders' switch on, the default share and
// the NTP server key that the other steps add, the Time Machine share stored again with its map entry, and the
// external-disk warning percentages turned one place round (once: a second run leaves them).
std::string SettingsAfter(const std::string &usb, const std::string &sdcard, const std::string &esata,
                          const std::string &usbPart, const std::string &sdcardPart, const std::string &esataPart)
{
    return "time_machine_share=\"photo\"\ntimezone=\"Berlin\"\n"
           "usb_disk_warning_percent=\"" +
           usb + "\"\nsdcard_warning_percent=\"" + sdcard + "\"\nesata_disk_warning_percent=\"" + esata +
           "\"\nusb_partition_warning_percent=\"" + usbPart + "\"\nsdcard_partition_warning_percent=\"" + sdcardPart +
           "\"\nesata_partition_warning_percent=\"" + esataPart +
           "\"\nenable_homeshare_recyclebin=\"yes\"\ndefshare=\"public\"\ntime_machine_share_map=\"photo\"\n"
           "run_ntp_server=\"no\"\n";
}

// The run's syslog with the source lines of the error records cut out.
Lines RunLog(const Outcome &o)
{
    static const std::regex line("(\\.cpp):[0-9]+\\]");
    Lines texts;
    for (const std::string &t : o.syslog) {
        texts.push_back(std::regex_replace(t, line, "$1:N]"));
    }
    return texts;
}

Lines ExpectedRunLog()
{
    Lines log = {"Start of the updater...",
                 "Original info before upgrade, kxoversion: 2533, smallfixnumber: 0, event: before_service_start",
                 "UpdateUnlinkManUtil, err: 0", "UpdateUnlinkOldPHPConf, err: 0", "UpdateCrondConf",
                 "update zoneinfo: Berlin"};
    for (int build : {2534, 2558, 2615}) {
        log.push_back("update config for version: " + std::to_string(build));
    }
    // An appliance that never ran the NTP daemon has no key of it; the step goes on.
    log.push_back("Failed to get run_ntpd in /etc/zuvoinfo.conf. [0x2000 file_get_key_value.cpp:N]");
    for (int build : {2615, 2636, 3199, 3134, 3142, 3157, 3174, 3174, 3186, 3187, 3202, 3716, 3736, 3744, 3763, 3763,
                      3767, 3768, 3790, 3792, 3798, 3816, 3827}) {
        log.push_back("update config for version: " + std::to_string(build));
    }
    return log;
}

class ShareRoad : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        InstallSystem(Appliance{kModel, InstalledVersion(4, 0, 2533)});
        MakeJuniorMedium();
        LayOutShareModelOnVolumes(ModelSmbConf(), 256ull << 20);
        WriteUpdate();
        WriteFile("/usr/libexec/share_set/road", kPlugin, 0755);
        WriteFile(kInfo, "cifs_recycle_bin_enabled=\"yes\"\ntime_machine_share=\"photo\"\n");
        LayOutInstalledSettings();
        InstallTool(kAvahi);
        // The key files of the two encrypted shares, with the backup the first mount of "crypt" left.
        MakeDirs(kKeyDir, 0700);
        for (const char *name : {"vault", "crypt", "crypt@1500000000"}) {
            WriteFile(std::string(kKeyDir) + "/" + name, std::string("wrapped key of ") + name, 0600);
        }
    }

    // Every key file with its content.
    static std::string KeyFiles()
    {
        std::string all;
        for (const std::string &name : ListDir(kKeyDir)) {
            all += name + "=" + ReadFile(std::string(kKeyDir) + "/" + name) + "\n";
        }
        return all;
    }
};

} // namespace

TEST_F(ShareRoad, TheRecycleMigrationStoresEveryShareThroughTheShareSetAndARerunChangesNothing)
{
    const std::string keys = KeyFiles();
    Outcome o = Run({"-c", "before_service_start", "-p", "/etc.defaults/VERSION"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(RunLog(o), ExpectedRunLog());
    // A flag change keeps the encrypted shares' keys as they were.
    EXPECT_EQ(KeyFiles(), keys);

    // Each share went through the pre and the post phase under its own name and path; nothing moved.
    std::string phases;
    for (const RoadShare &s : kShares) {
        phases += PhaseEnvironment("--pre", s) + PhaseEnvironment("--post", s);
    }
    const std::string road = ReadFile("/tmp/road.log");
    EXPECT_EQ(road, phases);
    EXPECT_FALSE(Exists("/volume1/@tmp"));
    EXPECT_FALSE(Exists("/volume2/@tmp"));

    // smb.conf, regenerated from the cache: every share with its recycle bin on, none left blocked, the locked
    // share still locked and hidden.
    const std::string conf = ReadFile(kSmbConf);
    EXPECT_EQ(conf, ReadFile(SourcePath("tests/e2e/share_road_smb.conf")));

    // The cache as any other process reads it.
    for (const RoadShare &s : kShares) {
        ZUVOSHARE *share = nullptr;
        ASSERT_EQ(ZUVOShareGet(s.name, &share), 0) << s.name;
        EXPECT_STREQ(share->szName, s.name);
        EXPECT_STREQ(share->szPath, s.path);
        EXPECT_EQ(share->flags & 0x108u, 0x100u) << s.name << ": recycle bin on, not blocked";
        EXPECT_EQ(share->flags & 3u, s.status) << s.name;
        ZUVOShareFree(share);
    }
    // The share map follows the shares of the removable disks, and only those.
    for (const char *name : {"usbshare1-1", "satashare"}) {
        ZUVOSHARE *share = nullptr;
        EXPECT_EQ(ZUVOShareMapGet(name, &share), 2) << name;
        ASSERT_NE(share, nullptr) << name;
        EXPECT_EQ(share->flags & 0x100u, 0x100u) << name;
        ZUVOShareFree(share);
        EXPECT_EQ(SectionValue(kShareMap, name, "enable recycle bin"), "yes") << name;
    }
    for (const char *name : {"music", "photo", "vault", "homes"}) {
        EXPECT_EQ(SectionValue(kShareMap, name, "path"), std::nullopt) << name;
    }
    const std::string map = ReadFile(kShareMap);

    const std::string settings = ReadFile(kInfo);
    EXPECT_EQ(settings, SettingsAfter("2", "3", "1", "20", "30", "10"));
    // The Time Machine share, stored again, restarted its advertiser once; no other tool ran.
    std::vector<ToolCall> calls = ToolCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, kAvahi);
    EXPECT_EQ(calls[0].args, Lines{"restart"});
    const std::string cache = ReadFile(kShareCache);

    // The global switch is gone: a second start-up stores no share and leaves every file of the road as it was.
    Outcome again = Run({"-c", "before_service_start", "-p", "/etc.defaults/VERSION"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(RunLog(again), ExpectedRunLog());
    EXPECT_EQ(ReadFile("/tmp/road.log"), road) << "a rerun runs no plug-in";
    EXPECT_EQ(ReadFile(kSmbConf), conf);
    EXPECT_EQ(ReadFile(kShareCache), cache);
    EXPECT_EQ(ReadFile(kShareMap), map);
    EXPECT_EQ(ReadFile(kInfo), settings);
    EXPECT_EQ(ToolCalls().size(), 1u);
    EXPECT_EQ(KeyFiles(), keys);
}
