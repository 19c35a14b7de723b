#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/e2e_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"

using namespace zuvo::test;

namespace {

// The plug-in pre and post phases of every share store, as the scripts saw them.
const char kPlugin[] = "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
                       "echo \"$1 $SHARE_NAME $SHARE_PATH $SHARE_STATUS $ORIGIN_SHARE_NAME $RESULT\" >> /tmp/road.log\n";

class ShareRoad : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        InstallSystem(Appliance{kModel, InstalledVersion(4, 0, 2533)});
        MakeJuniorMedium();
        // Internal, USB, eSATA, encrypted-and-locked and service shares ("homes"), on the volumes the update
        // directory then lies on.
        LayOutShareModelOnVolumes(ModelSmbConf(), 256ull << 20);
        WriteUpdate();
        WriteFile("/usr/libexec/share_set/road", kPlugin, 0755);
        WriteFile("/etc/zuvoinfo.conf", "cifs_recycle_bin_enabled=\"yes\"\n");
    }
};

} // namespace

TEST_F(ShareRoad, TheRecycleMigrationStoresEveryShareThroughTheShareSetAndARerunChangesNothing)
{
    Outcome o = Run({"-c", "before_service_start", "-p", "/etc.defaults/VERSION"});
    // Other steps of the event need files this appliance lacks; the recycle step itself must not fail.
    EXPECT_TRUE(o.Logged("update config for version: 2534"));
    EXPECT_FALSE(o.Logged("failed to exec 2534"));
    for (const std::string &line : o.syslog) {
        EXPECT_EQ(line.find("Upgrade recycle bin conf failed."), std::string::npos) << line;
    }
    const std::string conf = ReadFile("/usr/zuvo/etc/smb.conf");
    for (const char *share : {"music", "Docs", "vault", "photo", "homesick", "crypt", "usbshare1-1", "satashare",
                              "homes"}) {
        const size_t at = conf.find(std::string("[") + share + "]\n");
        ASSERT_NE(at, std::string::npos) << share;
        const std::string section = conf.substr(at, conf.find("\n[", at + 1) - at);
        EXPECT_NE(section.find("\tenable recycle bin=yes\n"), std::string::npos) << section;
        EXPECT_EQ(section.find("\tinvalid users=nobody,@users,nobody\n"), std::string::npos) << "left blocked";
    }
    const std::string info = ReadFile("/etc/zuvoinfo.conf");
    EXPECT_NE(info.find("enable_homeshare_recyclebin=\"yes\""), std::string::npos);
    EXPECT_EQ(info.find("cifs_recycle_bin_enabled"), std::string::npos);
    // Each share went through the pre and the post phase under its own name, nothing moved.
    const std::string road = ReadFile("/tmp/road.log");
    EXPECT_NE(road.find("--pre music /volume1/music normal music 0\n--post music /volume1/music normal music 0\n"),
              std::string::npos)
        << road;
    EXPECT_NE(road.find("--post vault /volume1/@vault@ encrypt vault 0\n"), std::string::npos) << road;
    EXPECT_FALSE(Exists("/volume1/@tmp"));

    Outcome again = Run({"-c", "before_service_start", "-p", "/etc.defaults/VERSION"});
    EXPECT_FALSE(again.Logged("failed to exec 2534"));
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf"), conf);
    EXPECT_EQ(ReadFile("/tmp/road.log"), road) << "a rerun stores no share";
}
