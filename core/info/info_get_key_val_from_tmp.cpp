// Reads the first line of the value file "/tmp/<szKey>" (at most cbBuf - 1 bytes) into szBuf.
// Returns 0; -1 with 0x0D00 for bad arguments, -1 without a code when the file cannot be opened or is not
// root's own.
#include <fcntl.h>

#include "core/info/info_internal.h"
#include "core/internal.h"
#include "core/lock/run_dir.h"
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
    // Root trusts the value only from its own file of one name in world-writable /tmp, checked on the
    // descriptor it reads (a FIFO put there must not block it either); anything else reads as no file.
    UniqueFile fp(RunFileFopen(szPath));
    if (!fp) {
        return -1;
    }
    szBuf[0] = '\0';
    if (std::fgets(szBuf, cbBuf, fp.get()) == nullptr) {
        szBuf[0] = '\0';
    }
    return 0;
}
