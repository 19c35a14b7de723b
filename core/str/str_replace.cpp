#include <cstdint>
#include <cstring>

#include "zuvocore/err.h"
#include "zuvocore/str.h"

// Replaces the first occurrence of find by repl: into dst (text before it, repl, the rest), or in place in
// str when dst is NULL. cbDst is the size of the buffer written either way, checked before the search.
// Returns 1 when replaced, 0 when find is absent; -1 with 0x0D00 or 0x0100.
int ZUVLCStrReplace(char *str, const char *find, const char *repl, char *dst, int cbDst)
{
    if (!str || !find || !repl) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbStr = std::strlen(str);
    size_t cbFind = std::strlen(find);
    size_t cbRepl = std::strlen(repl);
    int64_t need = static_cast<int64_t>(cbStr) - static_cast<int64_t>(cbFind) + static_cast<int64_t>(cbRepl) + 1;
    if (cbDst < need) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    char *hit = std::strstr(str, find);
    if (!hit)
        return 0;
    size_t cbBefore = static_cast<size_t>(hit - str);
    size_t cbRest = cbStr - cbBefore - cbFind + 1;  // with the NUL
    if (dst && dst != str) {
        std::memcpy(dst, str, cbBefore);
        std::memcpy(dst + cbBefore, repl, cbRepl);
        std::memcpy(dst + cbBefore + cbRepl, hit + cbFind, cbRest);
    } else {
        std::memmove(hit + cbRepl, hit + cbFind, cbRest);
        std::memcpy(hit, repl, cbRepl);
    }
    return 1;
}
