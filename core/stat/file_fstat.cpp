#include <syslog.h>

#include "core/internal.h"
#include "core/stat/stat_internal.h"
#include "platform/stat.h"

// Extended stat of an open descriptor. 0; -1 with 0x0D00, 0xD900 (a caseless look-up, which needs a path) or
// 0x0A00.
int ZUVLCFileFStat(int fd, int flags, ZUVOSTAT *pSt)
{
    ZUVLC_CHECK_ARG(0 <= fd, -1);
    ZUVLC_CHECK_ARG_TEXT(pSt != nullptr, "NULL != pSt", -1);
    if (flags & ZUVOST_IS_CASELESS) {
        ZUVLILogInvalidArgument(__FILE_NAME__, __LINE__, "!(flags & ZUVOST_IS_CASELESS)");
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_PERMITTED);
        return -1;
    }
    return zuvo::core::detail::ExtStatWithFallback(
        [fd](int f, ZUVOSTAT *p) { return zuvo::platform::ExtFStat(fd, f, p); }, flags, pSt);
}
