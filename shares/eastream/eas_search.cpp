#include <cstring>

#include "shares/eastream/eastream_internal.h"

// Index of the attribute named exactly szName, searched from the last entry to the first.
// Returns the index; -1 (0x2000 absent, 0x0D00).
extern "C" int ZUVOEASSearch(const ZUVOEASTREAM *pStream, const char *szName)
{
    if (pStream == nullptr || szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = zuvo::shares::eastream::AttrCount(pStream) - 1; i >= 0; --i) {
        const char *name = pStream->pEntries[i].szName;
        if (name != nullptr && std::strcmp(name, szName) == 0) {
            return i;
        }
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}
