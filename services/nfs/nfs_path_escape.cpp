// Writes a path as an exports file holds it: blanks, control characters, '"', '#' and '\' as "\ooo", so
// that no path can end its line, start a comment or another entry.
#include <cstdio>

#include "zuvoservices/nfs.h"

void ZUVONFSPathEscape(FILE *fp, const char *szPath)
{
    if (fp == nullptr || szPath == nullptr) {
        return;
    }
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szPath); *p != '\0'; ++p) {
        if (*p <= 0x20 || *p == 0x7f || *p == '"' || *p == '#' || *p == '\\') {
            std::fprintf(fp, "\\%03o", *p);
        } else {
            std::fputc(*p, fp);
        }
    }
}
