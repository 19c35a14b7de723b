// Installs "/etc/resolv.conf" from the source that the DNS mode and the running connections select (the
// fixed servers, the PPPoE link's file, the DHCP client's file) and tells the DDNS and relay daemons. A
// failed replacement puts the previous file back and keeps the fixed servers for the next refresh; a file the
// refresh is done with that cannot be removed fails it. Returns 0 (also when there is nothing to install); -1.
#include <cerrno>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "services/net/net_dns_internal.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvocore/proc.h"
#include "zuvocore/stat.h"
#include "zuvoservices/daemon.h"
#include "zuvoservices/net.h"

using namespace zuvo::services::net;
using zuvo::platform::Log;

namespace {

constexpr int kErrCopy = 0x3B00;
constexpr unsigned kRelayDaemon = 0x40000;

bool IsStaticMode()
{
    char mode[32] = {};
    return ZUVLCFileGetKeyValue(kInfoFile, "dns_mode", mode, sizeof mode, 0) > 0 && ::strcasecmp(mode, "static") == 0;
}

// The file to install, or NULL when there is none.
const char *ChooseSource()
{
    if (IsStaticMode()) {
        return ZUVLCFileExist(kResolvStatic) ? kResolvStatic : nullptr;
    }
    if (ZUVLCFileExist(kResolvPppoe) && ZUVOServicePPPoEIsRunning(0) == 1) {
        return kResolvPppoe;
    }
    if (ZUVLCFileExist(kResolvDhcp)) {
        if (ZUVLCProcIsProcAlive("/sbin/dhcpcd") == 1) {
            return kResolvDhcp;
        }
        // Servers of a lease that nobody renews any more must not be installed later.
        ::unlink(kResolvDhcp);
    }
    return nullptr;
}

// Replaces the resolver file by szSource, keeping the previous one aside. 0; -1.
int Install(const char *szSource)
{
    if (access(kResolvConf, F_OK) == 0) {
        if (ZUVLCFileRename(kResolvConf, kResolvUpdate) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
            return -1;
        }
    }
    if (ZUVLCProcExec("/bin/cp", szSource, kResolvConf, nullptr, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d copy %s form %s failed: %m", __FILE_NAME__, __LINE__, kResolvConf, szSource);
        ZUVLC_ERR_SET(kErrCopy);
        return -1;
    }
    if (chmod(kResolvConf, 0644) != 0) {
        Log(LOG_ERR, "%s:%d chmod %s failed: %m", __FILE_NAME__, __LINE__, kResolvConf);
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    (void)ZUVOServiceDDNSDaemonAction(ZUVO_SERVICE_ACTION_RELOAD);
    (void)ZUVLNetService(kRelayDaemon, ZUVO_SERVICE_ACTION_RELOAD, nullptr);
    return 0;
}

// Whether the resolver file already holds what szSource does.
bool IsInstalled(const char *szSource)
{
    return ZUVLCProcExec("/usr/bin/diff", szSource, kResolvConf, nullptr, nullptr) == 0;
}

// Removes a file the refresh is done with. A file left behind is acted on again by a later refresh (the
// fixed servers would be put back over whatever is installed then), so failing to remove it fails the
// refresh; what was installed stays. 0; -1.
int RemoveHandedOver(const char *szPath)
{
    if (::unlink(szPath) != 0 && errno != ENOENT) {
        Log(LOG_ERR, "%s:%d unlink %s failed: %m", __FILE_NAME__, __LINE__, szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}

} // namespace

int ZUVLNetDNSUpdate(void)
{
    int ret = 0;
    bool locked = false;
    const char *szSource = ChooseSource();
    zuvo::platform::RacePoint(zuvo::platform::kRaceDnsSourceChosen, kResolvConf);
    // The fixed servers are handed over only under the lock, even when they are installed already: a list set
    // puts its new list at the same name under the lock, and would lose it to an unlink made without.
    if (szSource != nullptr && (szSource == kResolvStatic || !IsInstalled(szSource))) {
        if (ZUVLCFileLock(kHostLock | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
            Log(LOG_ERR, "%s:%d ZUVLCFileLock failed." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            ret = -1;
        } else {
            locked = true;
            // Chosen again under the lock: a list set may have stored mode static, and its own refresh
            // installed the list, while this one waited; the source chosen before would put other servers
            // over the fixed ones, which are gone by then.
            szSource = ChooseSource();
            ret = szSource == nullptr || IsInstalled(szSource) ? 0 : Install(szSource);
        }
    }
    // The kept copy belongs to whoever holds the host lock: without it, a copy found here may be the one
    // another refresh is relying on to undo its own replacement.
    if (locked && ret == 0) {
        ret = RemoveHandedOver(kResolvUpdate);
    } else if (locked && access(kResolvUpdate, F_OK) == 0) {
        (void)ZUVLCFileRename(kResolvUpdate, kResolvConf);
    }
    // The fixed servers are handed over only once they are installed (or already were): a failed refresh
    // keeps them for the next one, since mode static is already stored. A refresh that installed another
    // source leaves them alone: a list just written may be waiting for its mode to be stored.
    if (locked && ret == 0 && szSource == kResolvStatic) {
        zuvo::platform::RacePoint(zuvo::platform::kRaceDnsStaticInstalled, kResolvStatic);
        ret = RemoveHandedOver(kResolvStatic);
    }
    if (locked) {
        ZUVLCFileUnlock(kHostLock);
    }
    return ret;
}
