#include <cstdarg>
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvocore/str.h"

// Prints into the caller's growable buffer psz of *pcbAlloc bytes (a new one of 256 bytes when psz is NULL).
// Returns the buffer, possibly moved, with *pcbAlloc its size and *pcbOut (when given) the printed length;
// NULL on failure, when a buffer that could not grow has been freed: callers write p = ZUVLCStrSet(p, ...).
char *ZUVLCStrSet(char *psz, int *pcbAlloc, int *pcbOut, const char *format, ...)
{
    int cbLocal = 256;
    int *pcb = pcbAlloc;
    bool fresh = psz == nullptr;
    if (fresh) {
        psz = static_cast<char *>(std::malloc(256));
        if (!psz) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        if (!pcb)
            pcb = &cbLocal;
        *pcb = 256;
    }
    int r;
    do {
        va_list va;
        va_start(va, format);
        r = ZUVLIStrVPrint(&psz, pcb, pcbOut, format, va);
        va_end(va);
    } while (r == 1);
    if (r < 0) {
        // The print pass frees the buffer for every failure but a refused argument.
        if (fresh)
            std::free(psz);
        return nullptr;
    }
    return psz;
}
