#include <cerrno>
#include <cstdlib>
#include <sys/types.h>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/str.h"

// Makes *ppData at least cbNeed bytes: a zeroed block when there is none, else a grown one (the new part not
// zeroed) when *pcbAlloc is smaller. Returns 0; -1 with 0x0D00 or 0x0200 (a block that could not grow has been
// freed and *ppData is NULL).
int ZUVLCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed)
{
    if (!ppData || !pcbAlloc || cbNeed == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*ppData) {
        *ppData = std::calloc(cbNeed, 1);
        if (!*ppData) {
            int err = errno;
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            errno = err;
            zuvo::platform::Log(LOG_ERR, "%s:%d NULL == *ppData, NULL == malloc(%zd). errno=%d/%m", __FILE_NAME__,
                                __LINE__, static_cast<ssize_t>(cbNeed), err);
            return -1;
        }
        *pcbAlloc = cbNeed;
        return 0;
    }
    if (*pcbAlloc == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (*pcbAlloc >= cbNeed)
        return 0;
    size_t cbOld = *pcbAlloc;
    *ppData = ZUVLCReallocf(*ppData, cbNeed);
    if (!*ppData) {
        int err = errno;
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        errno = err;
        zuvo::platform::Log(LOG_ERR, "%s:%d NULL != *ppData, cbNeed=[%zd] > *pcbAlloc=[%zd]. errno=%d/%m",
                            __FILE_NAME__, __LINE__, static_cast<ssize_t>(cbNeed), static_cast<ssize_t>(cbOld), err);
        return -1;
    }
    *pcbAlloc = cbNeed;
    return 0;
}
