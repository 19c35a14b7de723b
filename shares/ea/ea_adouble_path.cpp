#include <new>
#include <string>

#include "shares/ea/ea_internal.h"

// Writes "._" followed by the path text: the AppleDouble name of a bare file name relative to the working
// folder. type must be non-zero and szStream given, though neither enters the result.
// Returns 0; -1 (0x0D00, 0xC300 with ENAMETOOLONG).
extern "C" int EAAdoublePath(int type, const char *szPath, const char *szStream, char *szBuf, int cbBuf)
{
    using namespace zuvo::shares::ea;
    if (type == 0 || szPath == nullptr || szStream == nullptr || szBuf == nullptr || cbBuf <= 0 || *szPath == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SplitPath s = Split(szPath);
    if (!FitsResult(s.path.size() + 2, cbBuf, __FILE_NAME__, __LINE__)) {
        return -1;
    }
    try {
        CopyOut("._" + std::string(s.path), szBuf);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return 0;
}
