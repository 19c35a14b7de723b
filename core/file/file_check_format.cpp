// Checks a key-line format: "%s", then '=', then "%s", then '\n', other characters allowed between them.
// Returns 1 when szFormat is NULL or valid; 0 with 0x4000 otherwise.
#include <cstring>

#include "core/internal.h"
#include "zuvocore/file.h"

int ZUVLCFileCheckFormat(const char *szFormat)
{
    if (szFormat == nullptr) {
        return 1;
    }
    const char *p = std::strstr(szFormat, "%s");
    if (p != nullptr) {
        p = std::strchr(p + 2, '=');
    }
    if (p != nullptr) {
        p = std::strstr(p + 1, "%s");
    }
    if (p != nullptr) {
        p = std::strchr(p + 2, '\n');
    }
    if (p == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return 0;
    }
    return 1;
}
