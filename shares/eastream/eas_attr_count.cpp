#include <cstdlib>
#include <unistd.h>

#include "shares/eastream/eastream_internal.h"

// The number of attributes of the stream file fd, read under a temporary read lock; 0 for an empty file.
// The file offset is left moved. Returns the count; -1 (0x0D00, 0x0200, 0x0400, 0x0A00).
extern "C" int ZUVOEASAttrCount(int fd)
{
    using namespace zuvo::shares::eastream;
    if (fd < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    auto *s = static_cast<ZUVOEASTREAM *>(std::calloc(1, sizeof(ZUVOEASTREAM)));
    if (s == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    s->fd = fd;
    s->lockType = ZUVO_EAS_UNLOCK;
    int count = -1;
    if (ZUVOEASLockSet(s, ZUVO_EAS_LOCK_READ) == 0) {
        off_t size = ::lseek(fd, 0, SEEK_END);
        if (size == 0) {
            count = 0;
        } else if (size < 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        } else if (EASOpenFile(s) == 0) {
            count = AttrCount(s);
        }
    }
    int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile();
    int line = ZUVLCErrGetLine();
    ZUVOEASClose(s);
    if (count < 0) {
        ZUVLCErrSetEx(code, file, line);
    }
    return count;
}
