#include "core/internal.h"
#include "core/stat/stat_internal.h"

// As ZUVLCFileStat, with the path looked up without regard to letter case. 0; -1 with 0x0D00 or 0x0A00.
int ZUVLCFileStatCaseless(const char *szFilePath, int flags, ZUVOSTAT *pSt)
{
    ZUVLC_CHECK_ARG_TEXT(szFilePath != nullptr, "((void *)0) != szFilePath", -1);
    ZUVLC_CHECK_ARG_TEXT(pSt != nullptr, "((void *)0) != pSt", -1);
    return zuvo::core::detail::ExtStatChecked(szFilePath, flags | ZUVOST_IS_CASELESS, pSt, true);
}
