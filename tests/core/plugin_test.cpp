/*
 * Drives the plug-in runner end to end with real shell scripts. A test plants scripts in the event
 * folders under libexec, ZUVOPluginInit probes them for their interface version and keeps the
 * fitting ones, and ZUVOPluginAction then runs those with the arguments set on the handle. Scripts
 * leave their traces in /tmp/ran files, failures are read back from the syslog, and a marker error
 * code set beforehand shows whether a call disturbed the caller's record. The last two tests cover
 * the result block, which is allocated, sized by an init call whose returned pointer replaces the
 * old one, and freed.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvocore/plugin.h"
#include "zuvocore/szlist.h"

namespace {

using zuvo::test::Exists;
using zuvo::test::ReadFile;
using zuvo::test::SyslogContains;
using zuvo::test::WriteFile;

// A plug-in script: it declares version on "--sdk-mod-ver" and otherwise runs body.
void WriteScript(const std::string &path, const std::string &version, const std::string &body = "")
{
    // The version text is shell code, so a test can make the probe hang or stay silent. The probe
    // branch exits before the body is reached, so a trace left by the body proves a real action
    // and not just a probe.
    WriteFile(path, "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then\n" + version + "\nexit 0\nfi\n" + body + "\n",
              0755);
}

// A script that records its arguments and its environment into /tmp/ran.<tag>.
std::string Recorder(const std::string &tag)
{
    // The redirection covers the whole group and truncates the file, so a later run replaces the
    // earlier record. The args line comes first, which puts a newline before each variable and
    // lets tests search for a whole line.
    return "{ echo \"args=$*\"; env | sort; } > /tmp/ran." + tag;
}

std::vector<std::string> Scripts(const ZUVOPLUGIN &plugin)
{
    std::vector<std::string> paths;
    // A handle whose init failed, or that was exited, has a null pScripts and counts as holding no
    // scripts.
    for (int i = 0; plugin.pScripts && i < plugin.pScripts->nItem; ++i)
        paths.emplace_back(ZUVLCSzListGet(plugin.pScripts, i));
    // Sorting keeps the expectations free of the order in which a folder lists its files. A test
    // that cares about the run order has to look at pScripts itself.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The last process id handed out in the sandbox's own pid namespace: what it moved by between two readings is the
// number of processes (and threads) started in between, however briefly they lived.
long LastPid()
{
    // Stays -1 when the counter cannot be opened, which the callers' check for a positive value
    // catches.
    long pid = -1;
    std::ifstream("/proc/sys/kernel/ns_last_pid") >> pid;
    return pid;
}

class Plugin : public testing::Test {
protected:
    // Runs after a failed assertion too, and also on handles that were never initialised or
    // already exited, so ZUVOPluginExit has to cope with a zeroed handle.
    void TearDown() override { ZUVOPluginExit(&plugin_); }
    ZUVOPLUGIN plugin_{};
};

TEST_F(Plugin, OnlyScriptsOfAFittingInterfaceVersionAreTaken)
{
    // The module name decides which version fits: "share" takes 2.0 and "user" takes 1.0 from the
    // very same folder. 2.1 fits neither, so sharing the major number is not enough.
    WriteScript("/usr/libexec/share_set/v20", "echo 2.0");
    WriteScript("/usr/libexec/share_set/v21", "echo 2.1");
    WriteScript("/usr/libexec/share_set/v10", "echo 1.0");
    // Blanks and double quotes around the number are tolerated, so this answer still counts as
    // 2.0.
    WriteScript("/usr/libexec/share_set/quoted", "echo ' \"2.0\" '");
    // Text glued to the number spoils it: 2.0beta is not read as 2.0.
    WriteScript("/usr/libexec/share_set/garbage", "echo 2.0beta");
    WriteScript("/usr/libexec/share_set/silent", "true");
    // The first line of the answer decides; the 9.9 after it does no harm.
    WriteScript("/usr/local/libexec/share_set/local20", "echo 2.0; echo 9.9");
    // The content would fit, but without the execute bit the file must not be taken.
    WriteFile("/usr/libexec/share_set/notexec", "#!/bin/sh\necho 2.0\n", 0644);
    zuvo::test::MakeDirs("/usr/libexec/share_set/subdir");

    ASSERT_EQ(ZUVOPluginInit("share", "share_set", &plugin_), 0);
    EXPECT_EQ(plugin_.initialised, 1);
    using V = std::vector<std::string>;
    EXPECT_EQ(Scripts(plugin_), (V{"/usr/libexec/share_set/quoted", "/usr/libexec/share_set/v20",
                                   "/usr/local/libexec/share_set/local20"}));
    // Scripts of /usr/libexec run before those of /usr/local/libexec.
    EXPECT_STREQ(ZUVLCSzListGet(plugin_.pScripts, 2), "/usr/local/libexec/share_set/local20");

    // A second handle on the same folder while the first is still live. It is local, so TearDown
    // does not release it.
    ZUVOPLUGIN user{};
    ASSERT_EQ(ZUVOPluginInit("user", "share_set", &user), 0);
    EXPECT_EQ(Scripts(user), (V{"/usr/libexec/share_set/v10"}));
    ZUVOPluginExit(&user);
}

TEST_F(Plugin, AVersionProbeThatHangsIsCutOffAndTheScriptLeftOut)
{
    // With exec the sleeper takes the place of the shell, so ending the probed process leaves no
    // sleeping child behind.
    WriteScript("/usr/libexec/user_set/hangs", "exec sleep infinity");
    WriteScript("/usr/libexec/user_set/fine", "echo 1.0");
    ASSERT_EQ(ZUVOPluginInit("user", "user_set", &plugin_), 0);
    EXPECT_EQ(Scripts(plugin_), std::vector<std::string>{"/usr/libexec/user_set/fine"});
    EXPECT_TRUE(SyslogContains(" Plugin version check timed out: /usr/libexec/user_set/hangs"));
}

TEST_F(Plugin, AnEventWithoutScriptsRunsNoChild)
{
    // One event without folders, one whose folder holds only scripts of another interface version.
    WriteScript("/usr/libexec/user_set/v20", "echo 2.0", Recorder("v20"));
    for (const char *event : {"no_such_event", "user_set"}) {
        ZUVOPLUGIN plugin{};
        ASSERT_EQ(ZUVOPluginInit("user", event, &plugin), 0) << event;
        EXPECT_EQ(plugin.initialised, 1) << event;
        EXPECT_TRUE(Scripts(plugin).empty()) << event;
        ASSERT_EQ(ZUVOPluginSetArg(&plugin, "USER_NAME", "alice"), 0);
        ZUVLCErrSetEx(0x1234, "caller.cpp", 7);
        const long before = LastPid();
        // An unreadable counter would give -1 both times and make the equality below pass without
        // proving anything.
        ASSERT_GT(before, 0);
        EXPECT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_PRE, &plugin), 0) << event;
        EXPECT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_POST, &plugin), 0) << event;
        // The readings must be exactly equal, so nothing between them may start a process, not
        // even one that ends at once.
        EXPECT_EQ(LastPid(), before) << event << ": no process was started";
        EXPECT_EQ(ZUVLCErrGet(), 0x1234) << event;
        ZUVOPluginExit(&plugin);
    }
    EXPECT_FALSE(Exists("/tmp/ran.v20"));
    EXPECT_FALSE(SyslogContains(" Plugin action Failed"));

    // The counter does see the child of a phase that has a script to run.
    WriteScript("/usr/libexec/user_set/v10", "echo 1.0", Recorder("v10"));
    ASSERT_EQ(ZUVOPluginInit("user", "user_set", &plugin_), 0);
    const long before = LastPid();
    EXPECT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_PRE, &plugin_), 0);
    // Greater, not one more: the recorder script starts env and sort as further processes.
    EXPECT_GT(LastPid(), before);
    EXPECT_TRUE(Exists("/tmp/ran.v10"));
}

TEST_F(Plugin, InitFailuresAreLoggedAndKeepTheCallersErrorCode)
{
    ZUVLCErrSetEx(0x1234, "caller.cpp", 7);
    // The event name is fine here; it is the unknown module name that makes init fail, and the
    // handle must stay zeroed.
    EXPECT_EQ(ZUVOPluginInit("printer", "share_set", &plugin_), -1);
    EXPECT_EQ(plugin_.initialised, 0);
    EXPECT_EQ(plugin_.pScripts, nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x1234);
    // The text is matched letter by letter, spelling included. The match stops after the error
    // code, leaving the rest of the bracket open.
    EXPECT_TRUE(SyslogContains(" Plugin init Failed (module printer envent share_set) [0x2000 "));

    // A script folder that cannot be listed.
    WriteFile("/usr/local/libexec/net_set", "not a folder");
    // A missing folder is no error, as the event without folders above shows; a plain file in its
    // place is one.
    EXPECT_EQ(ZUVOPluginInit("net", "net_set", &plugin_), -1);
    EXPECT_TRUE(SyslogContains(" Plugin file enum fail!:/usr/local/libexec/net_set[0x0900 "));
    EXPECT_EQ(ZUVLCErrGet(), 0x1234);

    EXPECT_EQ(ZUVOPluginInit("net", nullptr, &plugin_), -1);
    EXPECT_EQ(ZUVOPluginInit("net", "net_set", nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1234);

    // Success keeps it as well.
    WriteScript("/usr/libexec/group_set/g", "echo 1.0");
    EXPECT_EQ(ZUVOPluginInit("group", "group_set", &plugin_), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x1234);
}

TEST_F(Plugin, ScriptsGetThePhaseTheArgumentsAndTheFixedPathOnly)
{
    WriteScript("/usr/libexec/share_set/first", "echo 2.0", Recorder("first"));
    WriteScript("/usr/local/libexec/share_set/second", "echo 2.0", Recorder("second"));
    ASSERT_EQ(ZUVOPluginInit("share", "share_set", &plugin_), 0);
    ASSERT_EQ(ZUVOPluginSetArg(&plugin_, "SHARE_NAME", "public folder; $(reboot)"), 0);
    // Setting a name again replaces its value, so the scripts must see "public" and nothing of the
    // first value.
    ASSERT_EQ(ZUVOPluginSetArg(&plugin_, "SHARE_NAME", "public"), 0);
    ASSERT_EQ(ZUVOPluginSetArgInt(&plugin_, "RESULT", -1), 0);
    setenv("CALLER_SECRET", "must-not-leak", 1);

    ASSERT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_PRE, &plugin_), 0);
    for (const char *tag : {"first", "second"}) {
        const std::string out = ReadFile(std::string("/tmp/ran.") + tag);
        EXPECT_NE(out.find("args=--pre\n"), std::string::npos) << tag;
        // The newlines on both sides pin the whole line: "SHARE_NAME=public folder; ..." would not
        // match.
        EXPECT_NE(out.find("\nSHARE_NAME=public\n"), std::string::npos) << tag;
        EXPECT_NE(out.find("\nRESULT=-1\n"), std::string::npos) << tag;
        EXPECT_NE(
            out.find(
                "\nPATH=/sbin:/bin:/usr/sbin:/usr/bin:/usr/zuvo/sbin:/usr/zuvo/bin:/usr/local/sbin:/usr/local/bin\n"),
            std::string::npos)
            << tag;
        EXPECT_EQ(out.find("CALLER_SECRET"), std::string::npos) << tag;
    }
    EXPECT_STREQ(getenv("CALLER_SECRET"), "must-not-leak") << "the caller's environment stays as it was";
    // The arguments go into the children's environment only, not into the caller's own.
    EXPECT_EQ(getenv("SHARE_NAME"), nullptr);

    ASSERT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_POST, &plugin_), 0);
    EXPECT_NE(ReadFile("/tmp/ran.first").find("args=--post\n"), std::string::npos);
}

TEST_F(Plugin, AScriptThatHangsIsKilledAndTheOthersStillRunWithoutChangingTheResult)
{
    WriteScript("/usr/libexec/task_set/a-hangs", "echo 1.0", "exec sleep infinity");
    WriteScript("/usr/libexec/task_set/b-fails", "echo 1.0", Recorder("fails") + "; exit 3");
    WriteScript("/usr/libexec/task_set/c-records", "echo 1.0", Recorder("records"));
    WriteScript("/usr/local/libexec/task_set/d-vanishes", "echo 1.0", Recorder("vanishes"));
    ASSERT_EQ(ZUVOPluginInit("task_scheduler", "task_set", &plugin_), 0);
    ASSERT_EQ(plugin_.pScripts->nItem, 4);
    // Removed after init, so the script is still one of the four on the list but can no longer be
    // started.
    ASSERT_EQ(std::remove("/usr/local/libexec/task_set/d-vanishes"), 0);

    ZUVLCErrSetEx(0x0B00, "caller.cpp", 9);
    // A killed, a failing and a vanished script all leave the result at 0; trouble with a script
    // shows in the syslog instead.
    EXPECT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_POST, &plugin_), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0x0B00);
    EXPECT_TRUE(Exists("/tmp/ran.fails"));
    EXPECT_TRUE(Exists("/tmp/ran.records"));
    EXPECT_FALSE(Exists("/tmp/ran.vanishes"));
    EXPECT_TRUE(
        SyslogContains(" Fail to execute service plugin script (/usr/local/libexec/task_set/d-vanishes 5) [0x0700 "));
    // No sleeper survives its time limit.
    EXPECT_EQ(zuvo::test::RunProgram({"/usr/bin/pgrep", "-x", "sleep"}).exitCode, 1);
}

TEST_F(Plugin, ScriptNamesAreDataNotShellText)
{
    // A shell would split this name at the blank and run the commands after the semicolons.
    const std::string name = "/usr/libexec/dirsvs_set/a b;touch injected;$(touch injected2)";
    WriteScript(name, "echo 1.0", Recorder("odd"));
    ASSERT_EQ(ZUVOPluginInit("dirsvs", "dirsvs_set", &plugin_), 0);
    EXPECT_EQ(Scripts(plugin_), std::vector<std::string>{name});
    ASSERT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_PRE, &plugin_), 0);
    EXPECT_TRUE(Exists("/tmp/ran.odd"));
    // Both relative and root paths are checked, since a shell could have run in the caller's
    // working directory or in "/".
    for (const char *planted : {"injected", "injected2", "/injected", "/injected2"})
        EXPECT_FALSE(Exists(planted)) << planted;
}

TEST_F(Plugin, BadPhaseOrHandleFailsAndKeepsTheCallersErrorCode)
{
    ZUVLCErrSetEx(0x1234, "caller.cpp", 7);
    // The phase is judged before the state of the handle: 3 fails on this unused handle, while a
    // valid phase on it succeeds further down.
    EXPECT_EQ(ZUVOPluginAction(3, &plugin_), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1234);
    EXPECT_TRUE(SyslogContains(" Plugin action Failed [0x0D00 "));
    EXPECT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_PRE, nullptr), -1);
    // A handle that was never initialised runs nothing and succeeds.
    EXPECT_EQ(ZUVOPluginAction(ZUVO_PLUGIN_PHASE_PRE, &plugin_), 0);
    // Unlike running a phase, setting an argument needs an initialised handle.
    EXPECT_EQ(ZUVOPluginSetArg(&plugin_, "K", "v"), -1);
    EXPECT_EQ(ZUVOPluginSetArg(nullptr, "K", "v"), -1);
    EXPECT_EQ(ZUVOPluginExit(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x1234);

    ASSERT_EQ(ZUVOPluginInit("net", "net_set", &plugin_), 0);
    EXPECT_EQ(ZUVOPluginSetArg(&plugin_, "", "v"), -1);
    EXPECT_EQ(ZUVOPluginSetArg(&plugin_, "K", nullptr), -1);
    EXPECT_EQ(ZUVOPluginExit(&plugin_), 0);
    EXPECT_EQ(plugin_.initialised, 0);
    EXPECT_EQ(plugin_.pScripts, nullptr);
    EXPECT_EQ(plugin_.pArgs, nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x1234);
}

TEST(MResult, GrowsForItsItemsAndChecksTheirIndex)
{
    ZUVLMRESULT *p = ZUVLCMResultAlloc();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nItems, 0u);
    // A block of 144 bytes for 30 codes of 4 bytes leaves 24 bytes for the rest, so the first 80
    // bytes have room for 14 codes.
    EXPECT_EQ(p->cbAlloc, 80);
    EXPECT_EQ(ZUVLCMResultCoreErrorsGet(p), nullptr);
    EXPECT_EQ(ZUVLCMResultPluginSuccess(p), 1);

    // The block may move when it grows, so the returned pointer replaces p, and code pointers
    // fetched earlier must be fetched again.
    p = ZUVLCMResultInit(p, 30, 0x2A00);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nItems, 30u);
    EXPECT_EQ(p->cbAlloc, 144);
    int *errors = ZUVLCMResultCoreErrorsGet(p);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors[0], 0x2A00);
    EXPECT_EQ(errors[29], 0x2A00);
    EXPECT_EQ(ZUVLCMResultSetCoreError(p, 29, 0), 0);
    EXPECT_EQ(errors[29], 0);
    // With 30 items the last valid index is 29, so 30 is the first one refused.
    EXPECT_EQ(ZUVLCMResultSetCoreError(p, 30, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_TRUE(SyslogContains(" Invaild Argument (idx < pMResult->nItems)=[0]"));

    EXPECT_EQ(ZUVLCMResultSetPluginError(p), 0);
    EXPECT_EQ(ZUVLCMResultPluginSuccess(p), 0);
    // A new run starts without the plug-in failure; a smaller run keeps the block.
    p = ZUVLCMResultInit(p, 2, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->cbAlloc, 144);
    EXPECT_EQ(ZUVLCMResultPluginSuccess(p), 1);
    ZUVLCMResultFree(p);
    ZUVLCMResultFree(nullptr);
}

TEST(MResult, NullAndImpossibleSizesFail)
{
    EXPECT_EQ(ZUVLCMResultInit(nullptr, 1, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0D00);
    EXPECT_TRUE(SyslogContains(" Invaild Argument (((void *)0) != pMResult)=[0]"));
    EXPECT_EQ(ZUVLCMResultSetCoreError(nullptr, 0, 1), -1);
    EXPECT_EQ(ZUVLCMResultSetPluginError(nullptr), -1);
    // Null reads as "not successful", so a lost result block cannot pass for a good one.
    EXPECT_EQ(ZUVLCMResultPluginSuccess(nullptr), 0);
    EXPECT_EQ(ZUVLCMResultCoreErrorsGet(nullptr), nullptr);

    // An item count whose size does not fit the block's size field: no wrapped, too small block.
    ZUVLMRESULT *p = ZUVLCMResultAlloc();
    ASSERT_NE(p, nullptr);
    // 4294967295 codes of 4 bytes need 17179869180 bytes. Cut to 32 bits and with 24 bytes added,
    // that would come out as a block of 20 bytes.
    EXPECT_EQ(ZUVLCMResultInit(p, 0xFFFFFFFFu, 0), nullptr);
    EXPECT_EQ(ZUVLCErrGet(), 0x0200);
}

} // namespace
