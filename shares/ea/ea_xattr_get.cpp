#include <cstring>
#include <sys/xattr.h>

#include "shares/ea/ea_internal.h"

// The value of attribute szName of szPath (links followed), copied into szValue when cbValue > 0; the
// resource-fork name reads the fork. Returns the value's length; -1 (0x0D00; a failed getxattr leaves only
// errno).
extern "C" int ZUVOEAXattrGet(const char *szPath, const char *szName, void *szValue, int cbValue)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szPath, "((void *)0) != szPath", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != szName, "((void *)0) != szName", -1);
    ZUVLC_CHECK_ARG(0 <= cbValue, -1);
    ZUVLC_CHECK_ARG_TEXT((0 < cbValue && nullptr != szValue) || 0 == cbValue,
                         "((0 < cbValue && NULL != szValue) || 0 == cbValue", -1);
    if (std::strcmp(szName, ZUVO_EA_RESOURCE_FORK_XATTR) == 0) {
        return EAXattrRead(szPath, szValue, cbValue);
    }
    ssize_t n = ::getxattr(szPath, szName, cbValue > 0 ? szValue : nullptr, static_cast<size_t>(cbValue));
    return static_cast<int>(n);
}
