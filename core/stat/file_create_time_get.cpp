#include "core/internal.h"
#include "core/stat/stat_internal.h"
#include "platform/stat.h"

// The creation time of szFilePath in *pTimeSpec; when the file system keeps none, the fallback from the times
// of pStOpt (when given) or of the file. 0; -1 with 0x0D00 or 0x0A00.
int ZUVLCFileCreateTimeGet(const char *szFilePath, const ZUVOSTAT *pStOpt, int bCaseless, struct timespec *pTimeSpec)
{
    ZUVLC_CHECK_ARG_TEXT(szFilePath != nullptr, "((void *)0) != szFilePath", -1);
    ZUVLC_CHECK_ARG(NULL != pTimeSpec, -1);
    int flags = ZUVOST_FLAG_CREATE_TIME | (pStOpt == nullptr ? ZUVOST_FLAG_STAT : 0) |
                (bCaseless == 1 ? ZUVOST_IS_CASELESS : 0);
    ZUVOSTAT st{};
    if (zuvo::platform::ExtStat(szFilePath, flags, &st) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (!zuvo::core::detail::CreateTimeUnset(st.st_crtim)) {
        *pTimeSpec = st.st_crtim;
    } else {
        ZUVLIFileStatCreateTime(pStOpt != nullptr ? pStOpt : &st, pTimeSpec);
    }
    return 0;
}
