#include "zuvocore/str.h"

// Writes every byte of src preceded by a backslash. This is no shell quoting (a backslash before a newline
// continues the line). Returns 0; -1 for NULL arguments, or when the result does not fit: dst then holds the
// pairs that fitted, ended by NUL (nothing at all is written for a cbDst below 1).
int ZUVLCStrBackslashEscape(const char *src, char *dst, int cbDst)
{
    if (!src || !dst || cbDst < 1)
        return -1;
    int used = 0;
    for (const char *p = src; *p; ++p) {
        // Room for this pair and the closing NUL.
        if (used >= cbDst - 2) {
            dst[used] = '\0';
            return -1;
        }
        dst[used++] = '\\';
        dst[used++] = *p;
    }
    dst[used] = '\0';
    return 0;
}
