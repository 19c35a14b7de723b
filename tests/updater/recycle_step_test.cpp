/*
 * Checks that UpdateRecycleBinConf turns the single cifs_recycle_bin_enabled switch into a flag on
 * the shares, and that the switch goes away only when the step succeeds. Each test lays out the
 * shares first, then writes the switch and runs the step.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/sharedb_fixture.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"
#include "zuvoshares/share_lookup.h"

using namespace zuvo::test;

namespace {

bool RecycleOn(const char *szName)
{
    ZUVOSHARE *p = nullptr;
    // A share that is not found counts as off, and p is not read then. The flag is taken before
    // the share is freed.
    const bool on = ZUVOShareGet(szName, &p) == 0 && (p->flags & ZUVO_SHARE_RECYCLE) != 0;
    ZUVOShareFree(p);
    return on;
}

} // namespace

TEST(UpdateRecycleBinConf, TheOldSwitchBecomesTheRecycleBinOfEveryShareAndARerunChangesNothing)
{
    LayOutShareModelOnVolumes();
    WriteFile("/etc/zuvoinfo.conf", "cifs_recycle_bin_enabled=\"yes\"\n");
    ASSERT_EQ(UpdateRecycleBinConf(), 0);
    EXPECT_TRUE(RecycleOn("music"));
    EXPECT_TRUE(RecycleOn("crypt"));
    // The old switch is gone; an unset default share became "public" on the first change of a share.
    const std::string info = ReadFile("/etc/zuvoinfo.conf");
    EXPECT_EQ(info, "enable_homeshare_recyclebin=\"yes\"\ndefshare=\"public\"\n");
    // Taken after the first run, so the comparison shows what the rerun alone does, now without
    // the old switch.
    const std::string smbConf = ReadFile("/usr/zuvo/etc/smb.conf");
    ASSERT_EQ(UpdateRecycleBinConf(), 0);
    EXPECT_EQ(ReadFile("/usr/zuvo/etc/smb.conf"), smbConf);
    EXPECT_EQ(ReadFile("/etc/zuvoinfo.conf"), info);
}

TEST(UpdateRecycleBinConf, AShareThatCannotBeStoredFailsTheStepAndKeepsTheSwitchForTheNextRun)
{
    LayOutShareModelOnVolumes(ModelSmbConf() + "[away]\n\tpath=/volume3/away\n\tguest ok=yes\n\twriteable=yes\n");
    WriteFile("/etc/zuvoinfo.conf", "cifs_recycle_bin_enabled=\"yes\"\n");
    EXPECT_EQ(UpdateRecycleBinConf(), -1);
    EXPECT_TRUE(SyslogContains("Upgrade recycle bin conf failed. [0x"));
    // A result above 0 means that the old key still has a value.
    char buf[8] = {};
    EXPECT_GT(ZUVLCFileGetKeyValue("/etc/zuvoinfo.conf", "cifs_recycle_bin_enabled", buf, sizeof buf, 0), 0);
}
