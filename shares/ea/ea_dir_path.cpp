#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "shares/ea/ea_internal.h"

// Writes the "@eaDir" folder of szPath: type 0 <dir>/@eaDir/<name>, any other type <dir>/@eaDir.
// Returns 0; -1 (0x0D00, with ENOENT for a missing or empty path; 0xC300 with ENAMETOOLONG; 0x0200).
extern "C" int ZUVOEADirPath(int type, const char *szPath, char *szBuf, int cbBuf)
{
    using namespace zuvo::shares::ea;
    if (szPath == nullptr || *szPath == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        errno = ENOENT;
        return -1;
    }
    if (szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SplitPath s = Split(szPath);
    if (!FitsResult(s.path.size() + 7, cbBuf, __FILE_NAME__, __LINE__)) {
        return -1;
    }
    try {
        std::string out;
        AppendEADir(s, type, &out);
        CopyOut(out, szBuf);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return 0;
}
