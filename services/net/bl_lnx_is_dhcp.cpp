// 1 when the interface file says BOOTPROTO=dhcp, else 0. A file without BOOTPROTO gets BOOTPROTO=static, so
// that the next reader finds the default written down (a missing file is created with that line).
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"

using namespace zuvo::services::net;

namespace {

// fn: the public function's name, which its log lines begin with.
int ReadBootProto(const char *fn, const char *szIf)
{
    const std::string file = std::string(kIfcfgPrefix) + szIf;
    char proto[16] = {};
    if (ZUVLCFileGetKeyValue(file.c_str(), "BOOTPROTO", proto, sizeof proto, 0) <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d) Get BOOTPROTO failed.(%X)", fn, __LINE__, ZUVLCErrGet());
        if (ZUVLCFileSetKeyValue(file.c_str(), "BOOTPROTO", "static", "%s=%s\n") < 0) {
            zuvo::platform::Log(LOG_ERR, "%s(%d) ZUVLCFileSetKeyValue(%s, BOOTPROTO, static) failed.(%X)", fn,
                                __LINE__, file.c_str(), ZUVLCErrGet());
        }
        return 0;
    }
    return std::strcmp(proto, "dhcp") == 0 ? 1 : 0;
}

} // namespace

int BlZUVOLnxIsDHCP(const char *szIf)
{
    if (!IsPathSafeName(szIf)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    if (ZUVLCFileLock(kHostLock | ZUVLC_LOCK_SHARED, 5) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d) ZUVLCFileLock failed.", __func__, __LINE__);
        return 0;
    }
    int r = ReadBootProto(__func__, szIf);
    ZUVLCFileUnlock(kHostLock);
    return r;
}
