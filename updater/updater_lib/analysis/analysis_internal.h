// What the analysis functions share: the user's message, the reading of VERSION keys, the outcome of a fixed
// shell line and the mount of the system disk.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <span>
#include <sys/wait.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/report/report.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvostorage/disk.h"

namespace zuvo::updater::detail {

// Sets the text that the interface shows the user when the run ends; the last one written wins.
inline void SetUpdateMessage(const char *szText)
{
    UPDTSetMessage(szText);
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

// Runs argv[0] with the NULL-ended argv (no shell: a device or directory name is one argument whatever it
// holds) and gives its exit status, or -1 when it could not be run or was killed.
inline int RunArgv(std::initializer_list<const char *> args)
{
    std::vector<char *> argv;
    for (const char *a : args) {
        argv.push_back(const_cast<char *>(a));
    }
    argv.push_back(nullptr);
    return ZUVLCProcExecArgvEx(argv[0], argv.data(), nullptr);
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

} // namespace zuvo::updater::detail
