// Releases a space lock. The claim is given back only by the process that made it: raising a free lock, or
// one that another process holds, would let two holders in at once.
#include <cerrno>
#include <sys/sem.h>
#include <unistd.h>

#include "storage/space/space_lock_internal.h"

extern "C" void ZUVOSpaceUnlock(int semid)
{
    if (semid < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return;
    }
    int value = semctl(semid, 0, GETVAL);
    int holder = semctl(semid, 0, GETPID);
    if (value < 0 || holder < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d semop fail semid %d errno = %m\n", __FILE_NAME__, __LINE__, semid);
        return;
    }
    if (value != 0 || holder != getpid()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d semop fail semid %d errno = %s\n", __FILE_NAME__, __LINE__, semid,
                            "lock not held by this process");
        return;
    }
    struct sembuf op = {0, 1, SEM_UNDO};
    if (semop(semid, &op, 1) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d semop fail semid %d errno = %m\n", __FILE_NAME__, __LINE__, semid);
    }
}
