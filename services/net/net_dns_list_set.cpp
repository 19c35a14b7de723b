// Writes the fixed DNS servers of pList into the hand-over file "/etc/resolv.conf.static", switches the DNS
// mode to "static" and refreshes the resolver file. Returns 0; -1 with 0x0D00 (no list, no item, an item that
// is no IPv4 or IPv6 address), 0x0900, 0x0B00, 0x0400 or 0x2800, or the code of the settings write or the refresh.
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "services/net/net_dns_internal.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"
#include "zuvocore/stat.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/net.h"

using namespace zuvo::services::net;

namespace {

bool IsServer(const char *szItem)
{
    if (szItem == nullptr || szItem[0] == '\0') {
        return false;
    }
    const int family = ZUVLNetIPFamilyGet(szItem);
    return family == AF_INET || family == AF_INET6;
}

} // namespace

int ZUVLNetDNSListSet(const ZUVLSZLIST *pList)
{
    if (pList == nullptr || pList->nItem <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = 0; i < pList->nItem; ++i) {
        if (!IsServer(ZUVLCSzListGet(pList, i))) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
    }
    char tmpPath[sizeof kResolvStatic + 8];
    std::snprintf(tmpPath, sizeof tmpPath, "%s.XXXXXX", kResolvStatic);
    zuvo::core::UniqueFile fp(ZUVLCFileTempfileOpen(tmpPath));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    bool written = true;
    for (int i = 0; i < pList->nItem && written; ++i) {
        written = std::fprintf(fp.get(), "nameserver\t%s\n", ZUVLCSzListGet(pList, i)) >= 0;
    }
    // A list cut short by a full disk must not become the fixed servers.
    if (!written || zuvo::core::CloseFile(fp) != 0) {
        ::unlink(tmpPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    // Under the host lock: a refresh that installed the list before this one unlinks the name it installed
    // from while holding it, and would otherwise take this list with it.
    if (ZUVLCFileLock(kHostLock | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileLock failed." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        ::unlink(tmpPath);
        return -1;
    }
    const bool renamed = ZUVLCFileRename(tmpPath, kResolvStatic) == 0;
    ZUVLCFileUnlock(kHostLock);
    if (!renamed) {
        ::unlink(tmpPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        return -1;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceDnsListMode, kResolvStatic);
    // The mode is stored here rather than through ZUVLNetDNSModeSet, whose one result cannot tell a mode
    // that was never stored from a refresh that failed.
    if (ZUVLCINFOSetKeyValue("dns_mode", "static") != 0) {
        // A list whose mode could not be stored is refused: no later refresh may install it.
        ::unlink(kResolvStatic);
        return -1;
    }
    // A failed refresh keeps the list and the mode, so that the next refresh installs it: removing it now
    // would leave mode static with nothing to install, and the servers lost.
    return ZUVLNetDNSUpdate() == 0 ? 0 : -1;
}
