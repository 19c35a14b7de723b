#include <cerrno>
#include <fcntl.h>

#include "shares/ea/ea_internal.h"

// Opens the AppleDouble side file of szPath with the flags less O_CREAT: this family is only ever read or
// changed here, never created. Returns the descriptor; -1 (0x0700 with ENOENT when missing).
extern "C" int EAOpenAdoubleFile(int type, const char *szPath, const char *szStream, int flags)
{
    char path[ZUVO_EA_MAXPATH + 1];
    if (ZUVOEAPathGet(type, szPath, szStream, path, sizeof(path), ZUVO_EA_LAYOUT_ADOUBLE) != 0) {
        return -1;
    }
    int fd = ::open(path, (flags & ~O_CREAT) | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        errno = ENOENT;
    }
    return fd;
}
