// What the analysis functions share: the user's message, the reading of VERSION keys, the outcome of a fixed
// shell line and the mount of the system disk.
#pragma once

#include <cstdlib>
#include <span>
#include <sys/wait.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/analysis.h"
#include "updater/updater_lib/report.h"
#include "zuvocore/file.h"
#include "zuvostorage/disk.h"

namespace zuvo::updater::detail {

// Sets the text that the interface shows the user when the run ends; the last one written wins.
inline void SetUpdateMessage(const char *szText)
{
    ZUVLCFileSetKeyValue(UPDT_MESSAGE_FILE, UPDT_MESSAGE_KEY, szText, UPDT_MESSAGE_LINE_FORMAT);
}

// One value of a VERSION file, read into a buffer of the size its field allows; what names it in the log line
// that reports it missing.
struct VersionKey {
    const char *key;
    char *buf;
    int cb;
    const char *what;
};

// Reads the keys in order. Returns the first one that has no value (also when it is too long for its field),
// or nullptr when every key was read.
inline const VersionKey *ReadVersionKeys(const char *szFile, std::span<const VersionKey> keys)
{
    for (const VersionKey &k : keys) {
        if (ZUVLCFileGetKeyValue(szFile, k.key, k.buf, k.cb, 0) <= 0) {
            return &k;
        }
    }
    return nullptr;
}

// Runs a shell line of constant text and gives its exit status: the exit code, 128 plus the signal that ended
// it (as the shell shows one), or -1 when no shell could be started.
inline int RunShellLine(const char *szCmd)
{
    int status = std::system(szCmd);
    if (status == -1) {
        return -1;
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Mounts the system partition of the disks at "/tmpRoot". Returns 0, or 5 (the exit code of a system device
// that cannot be mounted), logged.
inline int MountSystemDisk()
{
    char szDev[32] = {};
    if (ZUVODiskSysDevicePathGet(szDev, sizeof szDev) != 0 || UPDTMountRootPartition(szDev, UPDT_ROOT_MOUNT_DIR) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fail to mount root partition at %s", __FILE_NAME__, __LINE__,
                            UPDT_ROOT_MOUNT_DIR);
        return 5;
    }
    return 0;
}

}  // namespace zuvo::updater::detail
