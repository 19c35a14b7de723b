#include <syslog.h>

#include "core/internal.h"
#include "core/szlist/szlist_internal.h"
#include "zuvocore/str.h"

using namespace zuvo::core::szlist;

// Joins the items with sep into the caller's growable buffer, which grows to the size needed. Returns that
// size (text + one separator + 1), 0 for an empty list (buffer untouched); -1 with 0x0D00 or 0x0200 (the
// buffer is then freed and *ppBuf is NULL).
int ZUVLCSzListJoin(const ZUVLSZLIST *pList, const char *sep, char **ppBuf, int *pcbBuf)
{
    if (!pList || !sep || !ppBuf || !*ppBuf || !pcbBuf || *pcbBuf < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d Parameter error", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pList->nItem == 0)
        return 0;
    size_t cbSep = std::strlen(sep);
    int64_t need = 1;
    for (int i = 0; i < pList->nItem; ++i)
        need += static_cast<int64_t>(std::strlen(Item(pList, i)) + cbSep);
    if (need > INT_MAX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (*pcbBuf < need) {
        *ppBuf = static_cast<char *>(ZUVLCReallocf(*ppBuf, static_cast<size_t>(need)));
        if (!*ppBuf) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            zuvo::platform::Log(LOG_ERR, "%s:%d Out of memory!!", __FILE_NAME__, __LINE__);
            return -1;
        }
        *pcbBuf = static_cast<int>(need);
    }
    char *buf = *ppBuf;
    std::memset(buf, 0, static_cast<size_t>(*pcbBuf));
    size_t pos = 0;
    for (int i = 0; i < pList->nItem; ++i) {
        const char *s = Item(pList, i);
        size_t len = std::strlen(s);
        std::memcpy(buf + pos, s, len);
        pos += len;
        std::memcpy(buf + pos, sep, cbSep);
        pos += cbSep;
    }
    buf[pos - cbSep] = '\0';
    return static_cast<int>(need);
}
