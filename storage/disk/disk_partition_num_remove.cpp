// The path cut before its first digit (/dev/sda3 gives /dev/sda). Returns 0, or -1 (0x0D00, or 0x0100 when
// the result does not fit).
#include <cstring>

#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskPartitionNumRemove(const char *szPath, char *szBuf, int cbBuf)
{
    if (szPath == nullptr || szBuf == nullptr || cbBuf < 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = std::strcspn(szPath, "0123456789");
    if (len >= static_cast<size_t>(cbBuf)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memcpy(szBuf, szPath, len);
    szBuf[len] = '\0';
    return 0;
}
