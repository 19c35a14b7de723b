#include "shares/ea/ea_internal.h"

// The side-file path of a stream in one family: layout 0 the "@eaDir" path (EAPath), 1 the AppleDouble name
// (EAAdoublePath). Returns 0; -1 (0x0D00 for a missing path or stream or another layout).
extern "C" int ZUVOEAPathGet(int type, const char *szPath, const char *szStream, char *szBuf, int cbBuf, int layout)
{
    if (szPath == nullptr || szStream == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    switch (layout) {
    case ZUVO_EA_LAYOUT_EADIR:
        return EAPath(type, szPath, szStream, szBuf, cbBuf);
    case ZUVO_EA_LAYOUT_ADOUBLE:
        return EAAdoublePath(type, szPath, szStream, szBuf, cbBuf);
    default:
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
}
