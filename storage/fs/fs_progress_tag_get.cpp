// The tag of a device in the names of the progress files of the resize and mkfs tools: the path without
// "/dev/" and with every '/' replaced by '.'. Other paths lose a leading '/' and are treated the same, so a
// tag never holds a '/'. Returns 0, or -1 for a NULL argument, a size below 1 or a tag that does not fit.
#include <cstring>

#include "zuvocore/err.h"
#include "zuvostorage/fs_util.h"

extern "C" int ZUVOFSProgressTagGet(const char *szDevPath, char *szBuf, int cbBuf)
{
    if (szDevPath == nullptr || szBuf == nullptr || cbBuf < 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *p = szDevPath;
    if (std::strncmp(p, "/dev/", 5) == 0) {
        p += 5;
    } else if (*p == '/') {
        ++p;
    }
    size_t len = std::strlen(p);
    if (len >= static_cast<size_t>(cbBuf)) {
        // A cut tag would name another device's progress file.
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    for (size_t i = 0; i <= len; ++i) {
        szBuf[i] = p[i] == '/' ? '.' : p[i];
    }
    return 0;
}
