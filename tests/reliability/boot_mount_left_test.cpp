// The boot partition left mounted by a process that died holding the boot lock: the next holder takes the
// mount over, while anything else mounted at the mount point still makes the mount fail.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/boot_fixture.h"
#include "tests/support/sandbox.h"
#include "updater/boot_lock.h"

using namespace zuvo::test;

namespace {

TEST(BootMountLeftBehind, NextHolderMountsTheBootPartitionAgain)
{
    WriteFile(std::string(kBootDevice) + "/zImage", "kernel");
    SetUsbBoot(true);
    for (int dead = 0; dead < 2; ++dead) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ZUVOBootUnlock();
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    ASSERT_TRUE(Exists(std::string(kBootMount) + "/zImage")) << "the dead holder's mount is there";
    EXPECT_EQ(ZUVOBootUnlock(), 0);
    WriteFile(std::string(kBootMount) + "/rd.bin", "ramdisk");
    EXPECT_EQ(ReadFile(std::string(kBootDevice) + "/rd.bin"), "ramdisk");
    ZUVOBootLock();
    EXPECT_FALSE(Exists(std::string(kBootMount) + "/zImage")) << "one unmount leaves nothing mounted";
}

TEST(BootMountLeftBehind, AnotherFileSystemAtTheMountPointIsLeftAlone)
{
    WriteFile(std::string(kBootDevice) + "/zImage", "kernel");
    SetUsbBoot(true);
    MountTmpfs(kBootMount, 1 << 20, "other");
    WriteFile(std::string(kBootMount) + "/mine", "x");
    EXPECT_EQ(ZUVOBootUnlock(), -1);
    EXPECT_EQ(ReadFile(std::string(kBootMount) + "/mine"), "x");
}

} // namespace
