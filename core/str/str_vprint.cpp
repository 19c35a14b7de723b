#include <climits>
#include <cstdio>
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvocore/str.h"

// One vsnprintf pass into *ppszNew of *pcbAlloc bytes. Returns 0 when the text fitted, 1 when the buffer was
// grown to hold it (the caller prints again with a fresh argument list), -1 on failure: 0x0D00 (buffer left
// alone), 0x3100 or 0x0200 (buffer freed, *ppszNew NULL). *pcbAlloc and *pcbOut (when given) get the size and
// the printed length.
int ZUVLIStrVPrint(char **ppszNew, int *pcbAlloc, int *pcbOut, const char *format, va_list va)
{
    ZUVLC_CHECK_ARG_TEXT(ppszNew, "((void *)0) != pszNew", -1);
    ZUVLC_CHECK_ARG_TEXT(*ppszNew, "((void *)0) != *pszNew", -1);
    ZUVLC_CHECK_ARG_TEXT(pcbAlloc, "((void *)0) != pcbAlloc", -1);
    // A negative size would reach vsnprintf as a huge one.
    ZUVLC_CHECK_ARG_TEXT(*pcbAlloc > 0, "0 != *pcbAlloc", -1);
    ZUVLC_CHECK_ARG_TEXT(format, "NULL != format", -1);

    int n = std::vsnprintf(*ppszNew, static_cast<size_t>(*pcbAlloc), format, va);
    if (n < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_FORMAT_BUFFER);
        std::free(*ppszNew);
        *ppszNew = nullptr;
        return -1;
    }
    if (pcbOut)
        *pcbOut = n;
    if (n < *pcbAlloc)
        return 0;
    if (n == INT_MAX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        std::free(*ppszNew);
        *ppszNew = nullptr;
        return -1;
    }
    *ppszNew = static_cast<char *>(ZUVLCReallocf(*ppszNew, static_cast<size_t>(n) + 1));
    if (!*ppszNew) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    *pcbAlloc = n + 1;
    return 1;
}
