#include <fcntl.h>

#include "shares/eastream/eastream_internal.h"

// Sets a record lock over the whole file without waiting: 0 shared, 1 exclusive, 2 released; the handle
// remembers the new state. Returns 0; -1 (0x0D00, 0x0400 refused).
extern "C" int ZUVOEASLockSet(ZUVOEASTREAM *pStream, int lockType)
{
    if (pStream == nullptr || pStream->fd < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct flock lk = {};
    switch (lockType) {
    case ZUVO_EAS_LOCK_READ:
        lk.l_type = F_RDLCK;
        break;
    case ZUVO_EAS_LOCK_WRITE:
        lk.l_type = F_WRLCK;
        break;
    case ZUVO_EAS_UNLOCK:
        lk.l_type = F_UNLCK;
        break;
    default:
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    lk.l_whence = SEEK_SET;
    if (::fcntl(pStream->fd, F_SETLK, &lk) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    pStream->lockType = lockType;
    return 0;
}
