// Makes a share the destination of the USB or SD copy (none without a record) and tells tolvd: SIGUSR1 when
// the destination has room for the waiting device's data, SIGUSR2 when it was cleared or is too small.
// Returns 0 once the setting is written (whatever the signal gives), -1 otherwise.
#include <csignal>
#include <cstdint>
#include <sys/statfs.h>
#include <syslog.h>

#include "core/proc/signal_daemon.h"
#include "platform/platform.h"
#include "shares/copydest/copydest_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvocore/proc.h"
#include "zuvoshares/copydest.h"

namespace {

using zuvo::platform::Log;
namespace cd = zuvo::shares::copydest;

constexpr char kApplying[] = "/tmp/usbdiskapplying";

// Only models with a copy button run tolvd. 0 sent, -1 not.
int USBCopyDaemonNotify(int sig)
{
    if (ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "sdcopy", "yes", 0) != 1 &&
        ZUVLCFileCheckKeyValue("/etc.defaults/zuvoinfo.conf", "usbcopy", "yes", 0) != 1) {
        return -1;
    }
    if (sig != SIGUSR1 && sig != SIGUSR2) {
        return -1;
    }
    return zuvo::core::SignalDaemonByPidFile("/var/run/tolvd.pid", "tolvd", sig);
}

// 1 when the share's file system has strictly more room than the device's data takes, 0 when not, -1
// when either cannot be measured.
int FitsOnShare(const char *szSharePath, const char *szDevPath)
{
    struct statfs share {};
    struct statfs dev {};
    if (statfs(szSharePath, &share) != 0 || statfs(szDevPath, &dev) != 0) {
        return -1;
    }
    const uint64_t free = uint64_t{share.f_bavail} * uint64_t(share.f_bsize);
    const uint64_t used = (uint64_t{dev.f_blocks} - uint64_t{dev.f_bavail}) * uint64_t(dev.f_bsize);
    return free > used ? 1 : 0;
}

} // namespace

int USBCopySetDestFolder(int kind, const ZUVOSHARE *pShare)
{
    const cd::Keys *keys = cd::KeysOf(kind);
    if (keys == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameter", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szValue = pShare != nullptr && pShare->szName != nullptr ? pShare->szName : "";
    if (ZUVLCFileLock(0x806, 5) != 0) {
        Log(LOG_ERR, "%s:%d Failed to lock zuvoinfo", __FILE_NAME__, __LINE__);
        return -1;
    }
    const int set = ZUVLCFileSetKeyValue(cd::kInfo, keys->dest, szValue, "%s=\"%s\"\n");
    const int unlocked = ZUVLCFileUnlock(0x800);
    if (set < 0 || unlocked != 0) {
        return -1;
    }
    if (szValue[0] == '\0') {
        USBCopyDaemonNotify(SIGUSR2);
        return 0;
    }
    char szDev[64] = {};
    if (ZUVLCFileGetKeyValue(kApplying, keys->device, szDev, sizeof szDev, 0) <= 0 || szDev[0] == '\0') {
        // No device waits: have the camera detection look for one; what it finds is its own business.
        ZUVLCProcExec("/usr/zuvo/bin/zuvousbcam", "--detect", nullptr, nullptr, nullptr);
        return 0;
    }
    char szDevPath[4096] = {};
    if (ZUVLCFileGetKeyValue(kApplying, keys->path, szDevPath, sizeof szDevPath, 0) <= 0 || szDevPath[0] == '\0' ||
        pShare->szPath == nullptr) {
        return 0;
    }
    const int fits = FitsOnShare(pShare->szPath, szDevPath);
    if (fits >= 0) {
        USBCopyDaemonNotify(fits == 1 ? SIGUSR1 : SIGUSR2);
    }
    return 0;
}
