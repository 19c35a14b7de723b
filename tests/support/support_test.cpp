#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <syslog.h>

#include "platform/platform.h"
#include "tests/support/sandbox.h"
#include "tests/support/xattr_probe.h"

using namespace zuvo::test;
using testing::ElementsAre;

TEST(SandboxSyslog, CapturesTheExactTextOfEachLine)
{
    // The argument itself contains "%d"; it must come out untouched, which shows that the
    // formatted text is not used as a format again.
    zuvo::platform::Log(LOG_ERR, "%s:%d value [%s]", "a.cpp", 7, "100%d");
    // A line break inside a message must not split it into two records.
    zuvo::platform::Log(LOG_DEBUG, "second\nline");
    auto lines = SyslogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].priority, LOG_ERR);
    EXPECT_EQ(lines[0].text, "a.cpp:7 value [100%d]");
    EXPECT_EQ(lines[1].priority, LOG_DEBUG);
    EXPECT_EQ(lines[1].text, "second\nline");

    ClearSyslog();
    zuvo::platform::Log(LOG_ERR, "after clear");
    EXPECT_THAT(SyslogTexts(), ElementsAre("after clear"));
}

TEST(SandboxTools, RecordArgumentsAndInputAndAnswerAsTold)
{
    // Only the second tool is told to keep its input, so the test sees both a call with hasInput
    // false and one with the bytes kept.
    InstallTool("/bin/get_key_value", ToolAnswer("yes\n", 3));
    InstallTool("/usr/bin/cksum", ToolAnswer("1 2 x\n").RecordStdin());

    RunResult r = RunProgram({"/bin/get_key_value", "/etc.defaults/zuvoinfo.conf", "support raid"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "yes\n");
    r = RunProgram({"/usr/bin/cksum", "-o", "3"}, "data\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "1 2 x\n");

    auto calls = ToolCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, "/bin/get_key_value");
    EXPECT_THAT(calls[0].args, ElementsAre("/etc.defaults/zuvoinfo.conf", "support raid"));
    EXPECT_FALSE(calls[0].hasInput);
    EXPECT_EQ(calls[1].path, "/usr/bin/cksum");
    EXPECT_THAT(calls[1].args, ElementsAre("-o", "3"));
    EXPECT_EQ(calls[1].input, "data\n");
    // With a path, ToolCalls returns only that tool's calls, here one of the two.
    EXPECT_EQ(ToolCalls("/usr/bin/cksum").size(), 1u);
}

TEST(SandboxTools, ScriptedStandinRunsItsBodyAfterRecording)
{
    // The script body must see the same three arguments that were recorded, and its own exit
    // status must reach the caller.
    InstallScriptTool("/sbin/sfdisk", "echo \"args:$#\"; exit 5");
    RunResult r = RunProgram({"/sbin/sfdisk", "-N", "1", "/dev/sda"});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.out, "args:3\n");
    ASSERT_EQ(ToolCalls("/sbin/sfdisk").size(), 1u);
    EXPECT_THAT(ToolCalls("/sbin/sfdisk")[0].args, ElementsAre("-N", "1", "/dev/sda"));
}

TEST(SandboxAppliance, HostToolsAnswerAndVolumesMount)
{
    RunResult r = RunProgram({"/bin/sh", "-c", "echo hi | /bin/cat"});
    EXPECT_EQ(r.out, "hi\n");
    MountTmpfs("/volume1", 4 << 20, "/dev/md2");
    struct statfs fs;
    ASSERT_EQ(statfs("/volume1", &fs), 0);
    // Block count times block size gives the mounted size: 4 << 20 is 4194304 bytes.
    EXPECT_EQ(static_cast<uint64_t>(fs.f_blocks) * fs.f_bsize, 4u << 20);
    EXPECT_THAT(ReadFile("/proc/mounts"), testing::HasSubstr("/dev/md2 /volume1 tmpfs"));

    // The kernel's own file cannot be written, so a file with the wanted text is bound over it.
    BindFile("/proc/cmdline", "console=ttyS0 skip_uboot_upd\n");
    EXPECT_EQ(ReadFile("/proc/cmdline"), "console=ttyS0 skip_uboot_upd\n");
}

// The probe that decides where a sandbox keeps user attributes: ramfs refuses them (as tmpfs does before Linux
// 6.6), a missing folder takes none, and every folder the sandbox gives for files with attributes takes them.
// The probe leaves no file behind.
TEST(SandboxAttributes, ProbeTellsWhichFoldersKeepUserAttributes)
{
    MakeDirs("/mnt/ram");
    ASSERT_EQ(mount("ramfs", "/mnt/ram", "ramfs", 0, nullptr), 0);
    EXPECT_FALSE(KeepsUserXattrs("/mnt/ram"));
    EXPECT_FALSE(KeepsUserXattrs("/mnt/missing"));
    MountAttrVolume("/volume2", 1 << 20);
    for (const char *dir : {"/tmp", "/volume1", "/volume2"}) {
        EXPECT_TRUE(KeepsUserXattrs(dir)) << dir;
        EXPECT_EQ(ListDir(dir), std::vector<std::string>{}) << dir;
    }
    EXPECT_EQ(ListDir("/mnt/ram"), std::vector<std::string>{});

    // With the fallback forced (ZUVO_SANDBOX_XATTR=store) those folders are not tmpfs but the build tree's.
    struct statfs fs;
    ASSERT_EQ(statfs("/volume2", &fs), 0);
    // The two facts must be opposites: either the volume is tmpfs and the marker is missing, or
    // the marker exists and the volume is on another file system.
    EXPECT_EQ(fs.f_type == TMPFS_MAGIC, !Exists(kAttrStoreInUse));
    if (XattrForced("store")) {
        EXPECT_TRUE(Exists(kAttrStoreInUse)) << "the forced fallback was not taken";
    }
}

// Both cases look for what the other leaves behind: run in one appliance, the second one would fail.
class SandboxIsolation : public testing::TestWithParam<int> {};

TEST_P(SandboxIsolation, CasesDoNotSeeEachOthersFilesOrSemaphores)
{
    const key_t key = 0x09335808;
    EXPECT_FALSE(Exists("/etc/left-behind"));
    // Without IPC_CREAT, semget only looks up an existing set, so a negative result proves that
    // the key is free.
    EXPECT_LT(semget(key, 1, 0), 0);
    WriteFile("/etc/left-behind", std::to_string(GetParam()));
    // The file and the semaphore set are left in place on purpose, because they are what the other
    // case must not find.
    EXPECT_GE(semget(key, 1, IPC_CREAT | 0600), 0);
}

// At least two values are needed, since a single case would have no predecessor whose leftovers it
// could see.
INSTANTIATE_TEST_SUITE_P(TwoCases, SandboxIsolation, testing::Values(1, 2));
