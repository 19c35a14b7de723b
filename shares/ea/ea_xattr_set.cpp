#include <cstring>
#include <sys/xattr.h>

#include "shares/ea/ea_internal.h"

// Sets attribute szName of szPath (links followed) to cbValue bytes; flags as for setxattr. The resource-fork
// name replaces the fork. Returns 0; -1 (0x0D00; a failed setxattr leaves only errno).
extern "C" int ZUVOEAXattrSet(const char *szPath, const char *szName, const void *szValue, int cbValue, int flags)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szPath, "((void *)0) != szPath", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != szName, "((void *)0) != szName", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != szValue, "((void *)0) != szValue", -1);
    ZUVLC_CHECK_ARG(0 <= cbValue, -1);
    if (std::strcmp(szName, ZUVO_EA_RESOURCE_FORK_XATTR) == 0) {
        return EAXattrWrite(szPath, szValue, cbValue, flags);
    }
    return ::setxattr(szPath, szName, szValue, static_cast<size_t>(cbValue), flags);
}
