#include <climits>
#include <cstdlib>
#include <cstring>

#include "zuvocore/err.h"
#include "zuvocore/str.h"

// Appends szAppend to the growable string *ppsz of *pcbAlloc bytes. A new buffer is max(length + 1, 1024)
// bytes; a full one grows by that much. Returns 0; -1 with 0x0D00 or 0x0200 (buffer and size then unchanged).
int ZUVLCStrCat(char **ppsz, int *pcbAlloc, const char *szAppend)
{
    if (!ppsz || !pcbAlloc) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szAppend || !*szAppend)
        return 0;
    size_t cbAppend = std::strlen(szAppend);
    size_t cbStep = cbAppend + 1 > 1024 ? cbAppend + 1 : 1024;
    if (!*ppsz || *pcbAlloc <= 0) {
        if (cbStep > INT_MAX) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        auto *buf = static_cast<char *>(std::calloc(cbStep, 1));
        if (!buf) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        std::memcpy(buf, szAppend, cbAppend + 1);
        *ppsz = buf;
        *pcbAlloc = static_cast<int>(cbStep);
        return 0;
    }
    size_t cbUsed = strnlen(*ppsz, static_cast<size_t>(*pcbAlloc));
    if (cbUsed >= static_cast<size_t>(*pcbAlloc)) {
        // No NUL inside the buffer: appending would read and write past it.
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (cbAppend >= static_cast<size_t>(*pcbAlloc) - cbUsed) {
        size_t cbNew = static_cast<size_t>(*pcbAlloc) + cbStep;
        if (cbNew > INT_MAX) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        auto *buf = static_cast<char *>(std::realloc(*ppsz, cbNew));
        if (!buf) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *ppsz = buf;
        *pcbAlloc = static_cast<int>(cbNew);
    }
    std::memcpy(*ppsz + cbUsed, szAppend, cbAppend + 1);
    return 0;
}
