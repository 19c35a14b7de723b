// Reads the first line of the value file "/tmp/<szKey>" (at most cbBuf - 1 bytes) into szBuf.
// Returns 0; -1 with 0x0D00 for bad arguments, -1 without a code when the file cannot be opened.
#include "core/info/info_internal.h"
#include "core/internal.h"
#include "zuvocore/info.h"

using namespace zuvo::core;
using namespace zuvo::core::info;

int ZUVLCINFOGetKeyValFromTmp(const char *szKey, char *szBuf, int cbBuf)
{
    char szPath[64];
    if (szKey == nullptr || szBuf == nullptr || cbBuf <= 0 || !ValueFilePath(szPath, szKey, "")) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    UniqueFile fp(std::fopen(szPath, "re"));
    if (!fp) {
        return -1;
    }
    szBuf[0] = '\0';
    if (std::fgets(szBuf, cbBuf, fp.get()) == nullptr) {
        szBuf[0] = '\0';
    }
    return 0;
}
