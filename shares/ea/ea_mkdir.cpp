#include <new>
#include <string>

#include "shares/ea/ea_internal.h"

// Creates an "@eaDir" folder as effective user 0; with blWithParent its parent (the path up to its last '/')
// first, so that <dir>/@eaDir/<name> gets both levels. A parent made before a failure stays.
// Returns 0; -1 (0x0D00, 0x0100 no memory, 0x3C00, or the code of EAMkdirOne).
extern "C" int ZUVOEAMkdir(int blWithParent, const char *szEADirPath)
{
    using namespace zuvo::shares::ea;
    ZUVLC_CHECK_ARG_TEXT(nullptr != szEADirPath, "((void *)0) != szEADirPath", -1);
    EffectiveRoot root;
    if (!root.ok()) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_MKDIR);
        return -1;
    }
    if (blWithParent) {
        std::string parent;
        try {
            parent = szEADirPath;
        } catch (const std::bad_alloc &) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        size_t slash = parent.rfind('/');
        if (slash == std::string::npos) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        parent.resize(slash);
        if (!parent.empty() && EAMkdirOne(parent.c_str()) != 0) {
            return -1;
        }
    }
    return EAMkdirOne(szEADirPath);
}
