// The name of a section header line: the text after its first '[' (or from its start when it has none) up
// to the last ']' of what fits the buffer, copied literally: no trimming, and a '%' is a character like any
// other. Returns 0; -1 with 0x0D00.
#include <cstring>

#include "core/internal.h"
#include "zuvoshares/sharedb.h"

int ZUVOShareParseSectionName(const char *szLine, char *szBuf, int cbBuf)
{
    if (szLine == nullptr || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *open = std::strchr(szLine, '[');
    const char *start = open != nullptr ? open + 1 : szLine;
    const size_t len = strnlen(start, static_cast<size_t>(cbBuf - 1));
    std::memcpy(szBuf, start, len);
    szBuf[len] = '\0';
    if (char *close = std::strrchr(szBuf, ']')) {
        *close = '\0';
    }
    return 0;
}
