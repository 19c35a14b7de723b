// The host name up to its first '.' into a 64-byte buffer, read under the shared host lock.
// Returns 1; 0 for an empty name; -1 with 0x0D00, 0x0400 or 0x8100.
#include <cstring>
#include <unistd.h>

#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"

using namespace zuvo::services::net;

namespace {

int ReadName(char *szBuf)
{
    char name[64];
    if (gethostname(name, sizeof name) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    name[sizeof name - 1] = '\0';
    if (char *dot = std::strchr(name, '.'); dot != nullptr) {
        *dot = '\0';
    }
    std::strcpy(szBuf, name);
    return name[0] == '\0' ? 0 : 1;
}

} // namespace

int ZUVOILnxGetHostname(char *szBuf)
{
    if (szBuf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCFileLock(kHostLock | ZUVLC_LOCK_SHARED, 5) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    int r = ReadName(szBuf);
    ZUVLCFileUnlock(kHostLock);
    return r;
}
