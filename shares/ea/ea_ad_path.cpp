#include <new>
#include <string>

#include "shares/ea/ea_internal.h"

// Writes the AppleDouble file beside szPath, <dir>/._<name> (._<name> without a '/'). Returns 0; -1 (0x0D00,
// 0xC300 for a name of more than 253 bytes or a result that does not fit the buffer, errno untouched).
extern "C" int ZUVOEAADPath(const char *szPath, char *szBuf, int cbBuf)
{
    using namespace zuvo::shares::ea;
    if (szPath == nullptr || szBuf == nullptr || cbBuf <= 0 || *szPath == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SplitPath s = Split(szPath);
    if (s.name.size() > 253) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_NAME_TOO_LONG);
        return -1;
    }
    try {
        std::string out;
        if (s.hasSlash) {
            out.append(s.dir);
            out.append("/");
        }
        out.append("._");
        out.append(s.name);
        // A cut path would name another file, which the callers then unlink or rename.
        if (out.size() >= static_cast<size_t>(cbBuf)) {
            ZUVLC_ERR_SET(ZUVO_ERR_EA_NAME_TOO_LONG);
            return -1;
        }
        CopyOut(out, szBuf);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return 0;
}
