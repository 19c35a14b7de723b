#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "shares/copy/copy_internal.h"

// Writes the first free name for the taken szPath: "<path> (n)", or "<path without extension> (n).<extension>"
// when the last component has a '.' that is not its first character, n from 1 to 98. Returns 0; -1 (0x0D00
// for NULL or a candidate that does not fit; no code when all 98 are taken).
extern "C" int CopyUniqueNameGet(const char *szPath, char *szBuf, int cbBuf)
{
    if (szPath == nullptr || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    bool hasExt = dot != std::string::npos && dot > nameStart;
    std::string stem = hasExt ? path.substr(0, dot) : path;
    std::string ext = hasExt ? path.substr(dot + 1) : std::string();
    for (int n = 1; n <= 98; ++n) {
        int len = hasExt ? std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s (%d).%s", stem.c_str(), n, ext.c_str())
                         : std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s (%d)", stem.c_str(), n);
        if (len < 0 || len >= cbBuf) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        struct stat st;
        if (::lstat(szBuf, &st) != 0 && errno == ENOENT) {
            return 0;
        }
    }
    return -1;
}
