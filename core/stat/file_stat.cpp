#include "core/internal.h"
#include "core/stat/stat_internal.h"

// Extended stat of szFilePath, links followed. 0; -1 with 0x0D00 (also for ZUVOST_IS_CASELESS) or 0x0A00.
int ZUVLCFileStat(const char *szFilePath, int flags, ZUVOSTAT *pSt)
{
    ZUVLC_CHECK_ARG_TEXT(szFilePath != nullptr, "((void *)0) != szFilePath", -1);
    ZUVLC_CHECK_ARG_TEXT(pSt != nullptr, "((void *)0) != pSt", -1);
    ZUVLC_CHECK_ARG(!(flags & ZUVOST_IS_CASELESS), -1);
    return zuvo::core::detail::ExtStatChecked(szFilePath, flags, pSt, true);
}
