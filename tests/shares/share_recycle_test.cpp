/*
 * Checks the recycle bin settings of shares: the upgrade that turns one old switch in
 * zuvoinfo.conf into a flag on the shares, and the setters for a single share's bin and its
 * admin-only bit. Each test lays out the model shares on volumes, makes its calls and reads the
 * outcome back through the share lookup, the key file, the share map or a plug-in's log. The
 * upgrade removes the old switch only when it succeeds, so a failed run can be repeated.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/recycle.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::test;

namespace {

const char kInfo[] = "/etc/zuvoinfo.conf";

// Gives 0 for a share without flags and also for one that is not found.
uint32_t FlagsOf(const char *szName)
{
    ZUVOSHARE *p = nullptr;
    uint32_t flags = 0;
    if (ZUVOShareGet(szName, &p) == 0) {
        flags = p->flags;
    }
    ZUVOShareFree(p);
    return flags;
}

// An absent key and an empty value both give an empty string, which is how the tests see that a
// key has gone.
std::string InfoKey(const char *szKey)
{
    char buf[64] = {};
    return ZUVLCFileGetKeyValue(kInfo, szKey, buf, sizeof buf, 0) > 0 ? buf : "";
}

// The plug-in answers the version query and exits before its log line, so that the log holds just
// the phases of a store.
void InstallPluginCounter()
{
    WriteFile("/usr/libexec/share_set/count",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 $SHARE_NAME\" >> /tmp/share_set.log\n",
              0755);
}

} // namespace

TEST(ShareRecycleConfUpgrade, OnlyAYesOfTheOldSwitchTurnsOnEveryRecycleBinAndTheSwitchGoes)
{
    struct Case {
        const char *value; // NULL: the key is absent
        bool converted;
    } cases[] = {{"YES", true}, {"yes", true}, {"no", false}, {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        LayOutShareModelOnVolumes();
        ::unlink("/tmp/.db.zuvoshare.3827");
        // Written anew in each round, and empty for the absent case, so that no key of the round
        // before remains.
        WriteFile(kInfo, c.value ? std::string("cifs_recycle_bin_enabled=\"") + c.value + "\"\n" : "");
        ASSERT_EQ(ZUVOShareRecycleConfUpgrade(), 0) << std::hex << ZUVLCErrGet();
        EXPECT_EQ(InfoKey("cifs_recycle_bin_enabled"), "");
        EXPECT_EQ(InfoKey("enable_homeshare_recyclebin"), c.converted ? "yes" : "");
        for (const char *name : {"music", "Docs", "vault", "photo", "crypt", "usbshare1-1", "satashare", "homes"}) {
            EXPECT_EQ((FlagsOf(name) & ZUVO_SHARE_RECYCLE) != 0, c.converted) << name;
        }
    }
}

TEST(ShareRecycleConfUpgrade, AShareThatCannotBeStoredStopsTheRunAndTheSwitchStays)
{
    // "away" lies on a volume that is not mounted: its store fails.
    LayOutShareModelOnVolumes(ModelSmbConf() + "[away]\n\tpath=/volume3/away\n\tguest ok=yes\n\twriteable=yes\n");
    WriteFile(kInfo, "cifs_recycle_bin_enabled=\"yes\"\n");
    EXPECT_EQ(ZUVOShareRecycleConfUpgrade(), -1);
    EXPECT_EQ(InfoKey("cifs_recycle_bin_enabled"), "yes");
    // The home setting is made although the run fails; the old switch, still there, marks the
    // upgrade as unfinished.
    EXPECT_EQ(InfoKey("enable_homeshare_recyclebin"), "yes");
}

// The setter only logs a share map it could not write: the run fails, the switch stays, and the next run
// gives the removable disks' shares their map sections with the recycle bin.
TEST(ShareRecycleConfUpgrade, AShareMapThatCannotBeWrittenKeepsTheSwitchForTheNextRun)
{
    LayOutShareModelOnVolumes();
    WriteFile(kInfo, "cifs_recycle_bin_enabled=\"yes\"\n");
    ::unlink(ZUVO_SHARE_MAP_PATH);
    // A folder at the map's path keeps a file from being written there, and rmdir takes it away
    // for the second run.
    MakeDirs(ZUVO_SHARE_MAP_PATH);
    EXPECT_EQ(ZUVOShareRecycleConfUpgrade(), -1);
    EXPECT_EQ(InfoKey("cifs_recycle_bin_enabled"), "yes");

    ::rmdir(ZUVO_SHARE_MAP_PATH);
    ASSERT_EQ(ZUVOShareRecycleConfUpgrade(), 0) << std::hex << ZUVLCErrGet();
    EXPECT_EQ(InfoKey("cifs_recycle_bin_enabled"), "");
    for (const char *name : {"usbshare1-1", "satashare"}) {
        char value[8] = {};
        EXPECT_GE(ZUVLCFileGetSectionValue(ZUVO_SHARE_MAP_PATH, name, "enable recycle bin", value, sizeof value), 0)
            << name;
        EXPECT_STREQ(value, "yes") << name;
    }
}

TEST(ShareRecycleStatusSet, HomeIsASettingAndAnUnchangedBinIsStoredAnywayButNotTheAdminSwitch)
{
    LayOutShareModelOnVolumes();
    InstallPluginCounter();
    // "Home", "HOME" and "home" stand for the home folders, whose bin is a key in zuvoinfo.conf
    // and not a flag of a share.
    EXPECT_EQ(ZUVOShareRecycleStatusSet("Home", 0), 0);
    EXPECT_EQ(InfoKey("enable_homeshare_recyclebin"), "no");
    EXPECT_EQ(ZUVOShareRecycleStatusSet("HOME", 1), 0);
    EXPECT_EQ(InfoKey("enable_homeshare_recyclebin"), "yes");
    EXPECT_EQ(ZUVOShareRecycleAdminOnlySet("home", 1), 0);
    EXPECT_FALSE(Exists("/tmp/share_set.log")) << "no share is stored for the home folders";

    // The bin of "music" is off in the model, so this changes nothing and yet runs both phases
    // once. The unchanged admin switch below must add no line to that log.
    EXPECT_EQ(ZUVOShareRecycleStatusSet("music", 2), 0) << "any value but 1 switches off";
    EXPECT_EQ(FlagsOf("music") & ZUVO_SHARE_RECYCLE, 0u);
    EXPECT_EQ(ReadFile("/tmp/share_set.log"), "--pre music\n--post music\n");
    EXPECT_EQ(ZUVOShareRecycleAdminOnlySet("music", 0), 0);
    EXPECT_EQ(ReadFile("/tmp/share_set.log"), "--pre music\n--post music\n") << "an unchanged admin switch";
    EXPECT_EQ(ZUVOShareRecycleAdminOnlySet("music", 1), 0);
    EXPECT_EQ(FlagsOf("music") & ZUVO_SHARE_RECYCLE_ADMIN, static_cast<uint32_t>(ZUVO_SHARE_RECYCLE_ADMIN));

    EXPECT_EQ(ZUVOShareRecycleStatusSet(nullptr, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szShare)=[0]"));
    EXPECT_EQ(ZUVOShareRecycleStatusSet("nosuch", 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_NOT_FOUND);
}

TEST(ShareRecycleStatusSet, AShareMovedByAnotherProcessMeanwhileIsNotMovedBack)
{
    LayOutShareModelOnVolumes();
    WriteFile("/volume1/moved/song", "la");
    // Between the read and the store another process points "music" at another folder: the pre phase of the
    // store rewrites smb.conf, which the store's own open then finds newer than the cache.
    WriteFile("/usr/libexec/share_set/mover",
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "[ \"$1\" = --pre ] || exit 0\n"
              "sed -i 's|path=/volume1/music$|path=/volume1/moved|' /usr/zuvo/etc/smb.conf\n"
              "touch -d @1600000000 /usr/zuvo/etc/smb.conf\n",
              0755);
    // The record read first names /volume1/music, but the store finds the share at /volume1/moved.
    // It reports the share as not found and leaves the recycle flag unset.
    EXPECT_EQ(ZUVOShareRecycleStatusSet("music", 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SHARE_NOT_FOUND);
    ZUVOSHARE *p = nullptr;
    ASSERT_EQ(ZUVOShareGet("music", &p), 0);
    EXPECT_STREQ(p->szPath, "/volume1/moved");
    EXPECT_EQ(p->flags & ZUVO_SHARE_RECYCLE, 0u);
    ZUVOShareFree(p);
    EXPECT_EQ(ReadFile("/volume1/moved/song"), "la");
}
