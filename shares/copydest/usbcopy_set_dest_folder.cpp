// Makes a share the destination of the USB or SD copy (none without a record) and tells tolvd: SIGUSR1 when
// the destination has room for the waiting device's data, SIGUSR2 when it was cleared or is too small.
// Returns 0 once the setting is written (whatever the signal gives), -1 otherwise.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/statfs.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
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

// The device code's table of the waiting device lies in world-writable /tmp, and root signals the copy daemon
// on its word: it counts only as root's own regular file of one name, read from the descriptor that was
// checked (core/lock/run_dir.h), so that another user's table, a link, a second name or a FIFO there (which
// would hang the read) is no table, whatever is put at the name between the look and the open. False when
// there is none, it is refused or it cannot be read whole: no device waits then.
bool ApplyingText(std::string &text)
{
    zuvo::core::UniqueFd fd(zuvo::core::RunFileOpen(kApplying, O_RDONLY, 0));
    if (!fd) {
        return false;
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd.get(), buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        }
    }
    return n == 0;
}

// The core's key reader, given the text read once in place of the file, so that device and path come from
// the same table.
thread_local const std::string *tApplying = nullptr;
thread_local zuvo::core::TableReader tReaderBefore = nullptr;

FILE *ApplyingOpen(const char *szPath)
{
    if (tApplying != nullptr && std::strcmp(szPath, kApplying) == 0) {
        return fmemopen(const_cast<char *>(tApplying->data()), tApplying->size(), "r");
    }
    return tReaderBefore != nullptr ? tReaderBefore(szPath) : std::fopen(szPath, "re");
}

// The value of key in the table's text, as ZUVLCFileGetKeyValue gives it; nothing is read from an empty text.
int ApplyingValue(const std::string &text, const char *szKey, char *szBuf, int cbBuf)
{
    if (text.empty()) {
        return 0;
    }
    tApplying = &text;
    tReaderBefore = zuvo::core::SetTableReader(ApplyingOpen);
    const int r = ZUVLCFileGetKeyValue(kApplying, szKey, szBuf, cbBuf, 0);
    zuvo::core::SetTableReader(tReaderBefore);
    tApplying = nullptr;
    return r;
}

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
    std::string applying;
    const bool table = ApplyingText(applying);
    char szDev[64] = {};
    if (!table || ApplyingValue(applying, keys->device, szDev, sizeof szDev) <= 0 || szDev[0] == '\0') {
        // No device waits: have the camera detection look for one; what it finds is its own business.
        ZUVLCProcExec("/usr/zuvo/bin/zuvousbcam", "--detect", nullptr, nullptr, nullptr);
        return 0;
    }
    char szDevPath[4096] = {};
    if (ApplyingValue(applying, keys->path, szDevPath, sizeof szDevPath) <= 0 || szDevPath[0] == '\0' ||
        pShare->szPath == nullptr) {
        return 0;
    }
    const int fits = FitsOnShare(pShare->szPath, szDevPath);
    if (fits >= 0) {
        USBCopyDaemonNotify(fits == 1 ? SIGUSR1 : SIGUSR2);
    }
    return 0;
}
