#include <cstring>

#include "zuvocore/err.h"
#include "zuvocore/str.h"

// Decodes the colon coding: ";," gives ':' and ";;" gives ';'; a ';' before anything else (or at the end)
// ends the text there. Returns the decoded length; -1 with 0x0D00 (NULL or identical src and dst) or 0x0100
// (cbDst <= strlen(src)).
int ZUVLCStrDecodeColon(const char *src, char *dst, int cbDst)
{
    if (!src || !dst || src == dst) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (cbDst < 0 || static_cast<size_t>(cbDst) <= std::strlen(src)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    int out = 0;
    for (const char *p = src; *p; ++p) {
        if (*p != ';') {
            dst[out++] = *p;
            continue;
        }
        if (p[1] == ',')
            dst[out++] = ':';
        else if (p[1] == ';')
            dst[out++] = ';';
        else
            break;
        ++p;
    }
    dst[out] = '\0';
    return out;
}
