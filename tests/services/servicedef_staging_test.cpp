/*
 * Checks that service settings can be copied aside, changed and put back as a whole. Create copies
 * the areas a request names to siblings of the live paths, Commit moves those copies over the live
 * areas, and Remove drops them. The copies are found again through the area bits, the location and
 * the process id, so one request is passed to the calls in turn. Failing tools, leftovers and a
 * mount point then show which data must survive a broken step.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::test;

namespace {

constexpr char kDir[] = "/usr/zuvo/etc/services.d";
constexpr char kLocal[] = "/usr/local/etc/services.d";
constexpr char kFirewall[] = "/etc/firewall";
constexpr char kRules[] = "/etc/portforward/rule.conf";

// The staged name carries the process id, so the library and the tests agree on it only because
// both run in one process. For pid 1234 the copy of /etc/firewall is /etc/firewall.tmp.1234.
std::string Copy(const std::string &live)
{
    return live + ".tmp." + std::to_string(getpid());
}

// Area is a set of bits: 1 is the firewall folder, 2 the port forward rule file and 4 a service
// folder. Location matters only with bit 4, where 1 is the system folder and 2 the local one; it
// is not a set of bits, since 3 chooses neither.
ZUVO_SERVICE_CONF_SET_REQ Req(int area, unsigned location)
{
    ZUVO_SERVICE_CONF_SET_REQ req{};
    req.area = area;
    req.location = location;
    return req;
}

// Lays down the live sources. The folders hold different file names, so a listing shows which
// folder a copy came from. A source that is missing makes Create fail.
void Areas()
{
    WriteFile(std::string(kDir) + "/a.sc", "[a]\n");
    WriteFile(std::string(kLocal) + "/b.sc", "[b]\n");
    WriteFile(std::string(kFirewall) + "/eth0.conf", "[ADAPTER]\n");
    WriteFile(kRules, "[r]\n");
}

TEST(ServiceDefStaging, CopyChangeAndCommitReturnsTheLiveAreasToTheCopy)
{
    Areas();
    const ZUVO_SERVICE_CONF_SET_REQ req = Req(1 | 2 | 4, 1);
    ASSERT_EQ(ZUVOServiceConfStageCreate(&req), 0);
    EXPECT_EQ(ListDir(Copy(kDir)), std::vector<std::string>{"a.sc"});
    EXPECT_EQ(ReadFile(Copy(kFirewall) + "/eth0.conf"), "[ADAPTER]\n");
    EXPECT_EQ(ReadFile(Copy(kRules)), "[r]\n");
    EXPECT_FALSE(Exists(Copy(kLocal))) << "location 1 chooses the system folder only";

    // The live areas change after the copy was taken. If Commit merged instead of replacing,
    // new.sc would survive beside a.sc.
    WriteFile(std::string(kDir) + "/new.sc", "[new]\n");
    WriteFile(std::string(kFirewall) + "/eth0.conf", "[CHANGED]\n");
    WriteFile(kRules, "[changed]\n");
    ASSERT_EQ(ZUVOServiceConfStageCommit(&req), 0);
    EXPECT_EQ(ListDir(kDir), std::vector<std::string>{"a.sc"}) << "the folder is replaced as a whole";
    EXPECT_EQ(ReadFile(std::string(kFirewall) + "/eth0.conf"), "[ADAPTER]\n");
    EXPECT_EQ(ReadFile(kRules), "[r]\n");
    EXPECT_FALSE(Exists(Copy(kDir)));
    EXPECT_FALSE(Exists(Copy(kRules)));

    ASSERT_EQ(ZUVOServiceConfStageCreate(&req), 0);
    ASSERT_EQ(ZUVOServiceConfStageRemove(&req), 0);
    for (const char *live : {kDir, kLocal, kFirewall, kRules}) {
        EXPECT_FALSE(Exists(Copy(live))) << live;
    }
    EXPECT_EQ(ListDir(kDir), std::vector<std::string>{"a.sc"});
}

TEST(ServiceDefStaging, RequestChecksAndLocationsThatChooseNoFolder)
{
    Areas();
    // Refused are no area at all (0), an unknown bit (16), and a service folder request with
    // location 0 or 4.
    for (const ZUVO_SERVICE_CONF_SET_REQ &bad : {Req(0, 1), Req(16, 1), Req(4, 0), Req(4, 4)}) {
        // Clears the code of the round before, which would otherwise satisfy the check below even
        // if this call set none.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOServiceConfStageCreate(&bad), -1) << bad.area << "/" << bad.location;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
        EXPECT_EQ(ZUVOServiceConfStageCommit(&bad), -1);
        EXPECT_EQ(ZUVOServiceConfStageRemove(&bad), -1);
    }
    EXPECT_EQ(ZUVOServiceConfStageCreate(nullptr), -1);
    // Valid requests that name no folder: without bit 4 the location is not looked at, and
    // location 3 picks neither service folder. The calls then succeed with nothing to do.
    for (const ZUVO_SERVICE_CONF_SET_REQ &none : {Req(8, 0), Req(4, 3)}) {
        EXPECT_EQ(ZUVOServiceConfStageCreate(&none), 0);
        EXPECT_EQ(ZUVOServiceConfStageCommit(&none), 0);
        EXPECT_EQ(ZUVOServiceConfStageRemove(&none), 0);
    }
    const ZUVO_SERVICE_CONF_SET_REQ local = Req(4, 2);
    ASSERT_EQ(ZUVOServiceConfStageCreate(&local), 0);
    EXPECT_EQ(ListDir(Copy(kLocal)), std::vector<std::string>{"b.sc"});
    for (const char *live : {kDir, kFirewall, kRules}) {
        EXPECT_FALSE(Exists(Copy(live))) << live;
    }
}

TEST(ServiceDefStaging, AFailedCopyLeavesNoCopyBehind)
{
    Areas();
    RemoveTree(kFirewall);
    const ZUVO_SERVICE_CONF_SET_REQ req = Req(1 | 4, 1);
    EXPECT_EQ(ZUVOServiceConfStageCreate(&req), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_ERR_SERVICE_BAD_SOURCE);
    EXPECT_TRUE(SyslogContains("Source path is not valid (src path: /etc/firewall)"));
    EXPECT_FALSE(Exists(Copy(kDir)));

    // Commit stops at the first area whose copy is missing; later areas stay as they are.
    WriteFile(std::string(kFirewall) + "/eth0.conf", "[LIVE]\n");
    // Commit takes the firewall before the rule file. Only the rule file has a copy here, so a
    // Commit that went on past the missing firewall copy would leave [copy] in rule.conf.
    const ZUVO_SERVICE_CONF_SET_REQ fw = Req(1 | 2, 1);
    WriteFile(Copy(kRules), "[copy]\n");
    EXPECT_EQ(ZUVOServiceConfStageCommit(&fw), -1);
    EXPECT_EQ(ReadFile(kRules), "[r]\n");
    EXPECT_EQ(ReadFile(std::string(kFirewall) + "/eth0.conf"), "[LIVE]\n");
}

// A copy or move that writes part of its target and then fails must neither pass for a good copy nor cost
// the live area: the stand-ins leave a half-made target behind, as a full volume would.
TEST(ServiceDefStaging, AToolThatFailsHalfWayLosesNoLiveArea)
{
    Areas();
    // The tools are called as cp -rf source target and mv -f source target, so $3 is the target.
    // The script makes a folder there with one file in it and then exits with 1.
    const std::string halfWay = "mkdir -p \"$3\"; echo half > \"$3/half\"; exit 1";
    const ZUVO_SERVICE_CONF_SET_REQ req = Req(1 | 2 | 4, 1);

    InstallScriptTool("/bin/cp", halfWay);
    EXPECT_EQ(ZUVOServiceConfStageCreate(&req), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_CHILD);
    EXPECT_TRUE(SyslogContains("Failed to cp -rf /usr/zuvo/etc/services.d"));
    for (const char *live : {kDir, kFirewall, kRules}) {
        EXPECT_FALSE(Exists(Copy(live))) << live;
    }

    // Copies made by hand; a leftover of an earlier commit sits where the live area is set aside.
    MakeDirs(Copy(kDir));
    // Only the service folder gets a copy by hand. That is enough, because Commit handles this
    // area first and stops when its move fails.
    WriteFile(Copy(kDir) + "/copy.sc", "[copy]\n");
    // Commit sets the live folder aside under this very name, so stale.sc must be cleared first or
    // it could block the rename or come back with the live folder.
    WriteFile(std::string(kDir) + ".old." + std::to_string(getpid()) + "/stale.sc", "[stale]\n");
    InstallScriptTool("/bin/mv", halfWay);
    EXPECT_EQ(ZUVOServiceConfStageCommit(&req), -1);
    EXPECT_TRUE(SyslogContains("Failed to mv -f /usr/zuvo/etc/services.d.tmp."));
    EXPECT_EQ(ListDir(kDir), std::vector<std::string>{"a.sc"}) << "the live folder is back, whole";
    EXPECT_EQ(ReadFile(std::string(kDir) + "/a.sc"), "[a]\n");
    EXPECT_EQ(ReadFile(std::string(kFirewall) + "/eth0.conf"), "[ADAPTER]\n");
    EXPECT_EQ(ReadFile(kRules), "[r]\n");
    EXPECT_FALSE(Exists(std::string(kDir) + ".old." + std::to_string(getpid())));
}

TEST(ServiceDefStaging, CommitRemovesTheSetAsideAreaAndAnEarlierLeftover)
{
    Areas();
    const ZUVO_SERVICE_CONF_SET_REQ req = Req(1, 1);
    ASSERT_EQ(ZUVOServiceConfStageCreate(&req), 0);
    const std::string aside = std::string(kFirewall) + ".old." + std::to_string(getpid());
    WriteFile(aside + "/stale.conf", "[stale]\n");
    WriteFile(std::string(kFirewall) + "/eth0.conf", "[CHANGED]\n");
    ASSERT_EQ(ZUVOServiceConfStageCommit(&req), 0);
    EXPECT_EQ(ReadFile(std::string(kFirewall) + "/eth0.conf"), "[ADAPTER]\n");
    EXPECT_FALSE(Exists(aside));
    EXPECT_FALSE(Exists(Copy(kFirewall)));
}

TEST(ServiceDefStaging, PathCopyAndRemove)
{
    WriteFile("/tmp/src/f", "x\n");
    WriteFile("/tmp/dst/old", "y\n");
    // Blanks around a path are trimmed, and the last argument chooses between copy (0) and move
    // (1).
    EXPECT_EQ(ZUVOServiceConfPathCopy(" /tmp/src ", "/tmp/dst", 0), 0);
    EXPECT_EQ(ListDir("/tmp/dst"), std::vector<std::string>{"f"}) << "replaced, not nested";
    EXPECT_TRUE(Exists("/tmp/src/f"));
    WriteFile("/tmp/file", "z\n");
    EXPECT_EQ(ZUVOServiceConfPathCopy("/tmp/file", "/tmp/dst/", 0), -1);
    EXPECT_TRUE(SyslogContains("source/target must both be folder or file"));
    EXPECT_EQ(ZUVOServiceConfPathCopy("/tmp/file", "/tmp/moved", 1), 0);
    EXPECT_FALSE(Exists("/tmp/file"));
    EXPECT_EQ(ReadFile("/tmp/moved"), "z\n");
    EXPECT_EQ(ZUVOServiceConfPathCopy("  ", "/tmp/x", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);

    EXPECT_EQ(ZUVOServiceConfDirRemove("/tmp/nothing"), 0);
    EXPECT_EQ(ZUVOServiceConfDirRemove("/tmp/dst"), 0);
    EXPECT_FALSE(Exists("/tmp/dst"));
    EXPECT_EQ(ZUVOServiceConfDirRemove(""), -1);
    EXPECT_STREQ(ZUVOPortForwardRuleFileGet(), "/etc/portforward/rule.conf");
}

// A target that cannot be removed fails the copy: "cp -rf" would otherwise put the source inside the leftover
// folder and the copy would pass for the replaced one. The mount point inside the target is what rm cannot
// take away.
TEST(ServiceDefStaging, ACopyWhoseTargetCannotBeRemovedFails)
{
    WriteFile("/tmp/src/f", "x\n");
    WriteFile("/tmp/dst/old", "y\n");
    MakeDirs("/tmp/dst/busy");
    ASSERT_EQ(::mount("none", "/tmp/dst/busy", "tmpfs", 0, "size=1m"), 0);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOServiceConfPathCopy("/tmp/src", "/tmp/dst", 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_CHILD);
    EXPECT_TRUE(SyslogContains("Failed to rm -rf /tmp/dst"));
    EXPECT_FALSE(Exists("/tmp/dst/src")) << "the copy was nested inside the leftover";
    EXPECT_EQ(ReadFile("/tmp/src/f"), "x\n");
    // For a move the order matters even more: the target has to be cleared before the source is
    // touched, or a failure could cost the only copy.
    EXPECT_EQ(ZUVOServiceConfPathCopy("/tmp/src", "/tmp/dst", 1), -1);
    EXPECT_EQ(ReadFile("/tmp/src/f"), "x\n") << "a move whose target stays leaves the source where it was";
    EXPECT_FALSE(Exists("/tmp/dst/src"));
    ::umount("/tmp/dst/busy");
}

// A commit whose move fails and whose live area cannot be put back reports the rename failure; the live area
// is whole under the set-aside name that the log gives. The mover leaves a FIFO where the folder must return.
TEST(ServiceDefStaging, AFailedPutBackIsReportedAndKeepsTheAreaAside)
{
    Areas();
    const ZUVO_SERVICE_CONF_SET_REQ req = Req(1, 1);
    ASSERT_EQ(ZUVOServiceConfStageCreate(&req), 0);
    // Here $3 is the live path. rename(2) refuses to put a folder onto something that is not a
    // folder, so the FIFO blocks the way back.
    InstallScriptTool("/bin/mv", "mkfifo \"$3\"; exit 1");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOServiceConfStageCommit(&req), -1);
    // The error kept is that of the failed put-back, not of the failed mv, since it tells the
    // caller that the live path no longer holds the folder.
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_RENAME);
    const std::string aside = std::string(kFirewall) + ".old." + std::to_string(getpid());
    EXPECT_TRUE(SyslogContains("rename " + aside + " back to /etc/firewall failed"));
    EXPECT_EQ(ReadFile(aside + "/eth0.conf"), "[ADAPTER]\n");
    EXPECT_EQ(ListDir(Copy(kFirewall)), std::vector<std::string>{"eth0.conf"}) << "the copy is kept too";
}

} // namespace
