// Releases the GPIO lock of a handle's host. Returns 1, or 0 on failure.
#include <cerrno>
#include <sys/sem.h>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxSignal(EBOX_HANDLE *pHandle)
{
    if (pHandle == nullptr) {
        return 0;
    }
    if (pHandle->semid < 0 && !ZUVOEBox3xxxSemGet(pHandle, &pHandle->semid)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOEBox3xxxSemGet fail\n", __FILE_NAME__, __LINE__);
        return 0;
    }
    // SEM_UNDO gives the token back should the process die holding it.
    struct sembuf op = {0, 1, SEM_UNDO};
    if (semop(pHandle->semid, &op, 1) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d semop fail semid %d errno %d\n", __FILE_NAME__, __LINE__, pHandle->semid,
                            errno);
        return 0;
    }
    return 1;
}
