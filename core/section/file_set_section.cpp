// Replaces the pairs of the section szSection by those of pHash, renaming it to szNewName when given.
// Returns 1; 0 with 0x2000 when the section is absent (it is not added); -1 on error (0x0D00 for a NULL hash).
#include "core/internal.h"
#include "zuvocore/file.h"

int ZUVLCFileSetSection(const char *szFile, const char *szSection, const char *szNewName, const ZUVLSZHASH *pHash,
                        const char *szFormat)
{
    if (pHash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return ZUVLCFileModifySection(szFile, szSection, szNewName, pHash, 1, szFormat);
}
