#include <cerrno>

#include "shares/ea/ea_internal.h"

// Opens the side file of a stream in one family: layout 0 "@eaDir", 1 AppleDouble.
// Returns the descriptor; -1 (0x0D00 with ENOENT for another layout).
extern "C" int ZUVOEAOpenByLayout(int type, const char *szPath, const char *szStream, int flags, int layout)
{
    switch (layout) {
    case ZUVO_EA_LAYOUT_EADIR:
        return ZUVOEAOpen(type, szPath, szStream, flags);
    case ZUVO_EA_LAYOUT_ADOUBLE:
        return EAOpenAdoubleFile(type, szPath, szStream, flags);
    default:
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        errno = ENOENT;
        return -1;
    }
}
