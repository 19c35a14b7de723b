#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "platform/mount.h"
#include "platform/platform.h"
#include "updater/boot_lock.h"
#include "zuvocore/system.h"

namespace {

using zuvo::platform::Log;

// Waits for the boot lock. SEM_UNDO makes the kernel give it back when this process dies while holding it, so
// a crashed update never locks the boot disk for good.
void TakeLock()
{
    int id = -1;
    if (!ZUVOBootSemGet(&id)) {
        Log(LOG_ERR, "ZUVOBootSemGet fail\n");
        Log(LOG_ERR, "Wait fail");
        return;
    }
    struct sembuf op = {0, -1, SEM_UNDO};
    if (semop(id, &op, 1) != 0) {
        Log(LOG_ERR, "semop fail semid %d errno %d\n", id, errno);
        Log(LOG_ERR, "Wait fail");
        return;
    }
    zuvo::updater::bootlock::Held().setLock(true);
}

// Tells the kernel that the boot disk is being written. Without the flag the lock is given back at once.
void RaiseInstallFlag()
{
    zuvo::core::UniqueFd fd(zuvo::platform::OpenKernelFile(ZUVO_INSTALL_FLAG_FILE, O_RDWR));
    if (!fd) {
        Log(LOG_ERR, "%s(%d): failed to open %s", "ZUVOBootPartitionMount", __LINE__, ZUVO_INSTALL_FLAG_FILE);
        ZUVOBootSemSignal();
        return;
    }
    if (write(fd.get(), "1", 1) != 1) {
        Log(LOG_ERR, "%s(%d): failed to inc refcnt on %s", "ZUVOBootPartitionMount", __LINE__, ZUVO_INSTALL_FLAG_FILE);
        ZUVOBootSemSignal();
        return;
    }
    zuvo::updater::bootlock::Held().setInstallFlag(true);
}

} // namespace

// Mounts the boot partition under the boot lock (fMount 1), or unmounts it and releases (any other value).
// Returns 0, or -1 when the mount failed.
int ZUVOBootPartitionMount(const char *szDevice, int fMount)
{
    if (fMount != 1) {
        umount(ZUVO_BOOT_MOUNT_POINT);
        ZUVOBootPartitionRelease();
        return 0;
    }

    char device[4096];
    std::snprintf(device, sizeof device, "%s", szDevice != nullptr ? szDevice : ZUVO_BOOT_DEVICE);

    TakeLock();
    if (zuvo::updater::bootlock::Held().lock() && ZUVOManUtilIsUsbBoot()) {
        RaiseInstallFlag();
    }

    if (mkdir(ZUVO_BOOT_MOUNT_POINT, 0777) != 0 && errno != EEXIST) {
        Log(LOG_ERR, "%s(%d): failed to mkdir.", __func__, __LINE__);
        ZUVOBootPartitionRelease();
        return -1;
    }
    // Checked just before the mount: in world-writable /tmp a link or another user's folder at the mount point
    // would take the boot partition, and every file the update writes to it, somewhere else.
    if (zuvo::core::RunDirCheck(ZUVO_BOOT_MOUNT_POINT, 0777) != 1) {
        Log(LOG_ERR, "%s(%d): %s is no directory of root's, errno=%m", __func__, __LINE__, ZUVO_BOOT_MOUNT_POINT);
        ZUVOBootPartitionRelease();
        return -1;
    }
    int mounted = zuvo::platform::MountDevice(device, ZUVO_BOOT_MOUNT_POINT, "ext2", MS_SILENT, nullptr);
    // Every writer of the boot disk mounts it under the boot lock, which this process now holds: the boot
    // partition mounted there already was left by a process that died before it unmounted, and would fail
    // every later update. Anything else mounted there stays.
    if (mounted != 0 && errno == EBUSY && zuvo::updater::bootlock::Held().lock() &&
        zuvo::platform::DeviceMountedAt(device, ZUVO_BOOT_MOUNT_POINT)) {
        for (int i = 0; i < 8 && zuvo::platform::DeviceMountedAt(device, ZUVO_BOOT_MOUNT_POINT) &&
                        umount(ZUVO_BOOT_MOUNT_POINT) == 0;
             ++i) {
        }
        mounted = zuvo::platform::MountDevice(device, ZUVO_BOOT_MOUNT_POINT, "ext2", MS_SILENT, nullptr);
    }
    if (mounted == 0) {
        return 0;
    }
    if (errno != EBUSY) {
        if (zuvo::platform::MountDevice(device, ZUVO_BOOT_MOUNT_POINT, "vfat", MS_SILENT, nullptr) == 0) {
            return 0;
        }
        if (errno != EBUSY) {
            Log(LOG_ERR, "%s(%d): failed to mount boot device %s %s (errno:%d)", __func__, __LINE__, device,
                ZUVO_BOOT_MOUNT_POINT, errno);
        }
    }
    ZUVOBootPartitionRelease();
    return -1;
}
