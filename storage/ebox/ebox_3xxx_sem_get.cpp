// Creates or opens the semaphore that serialises the GPIO access of a handle's host, a lock with one token.
// Returns 1 when an id was stored in *pSemid, else 0.
#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "core/lock/sem_value.h"
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxSemGet(EBOX_HANDLE *pHandle, int *pSemid)
{
    if (pHandle == nullptr || pSemid == nullptr) {
        return 0;
    }
    // Every process that drives the chip, whoever runs it, shares this key and mode.
    key_t key = zuvo::storage::detail::EBoxSemKey(pHandle->host);
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        if (zuvo::core::SemValueSet(id, 0, 1) != 0) {
            // A set left at 0 would make every later process wait on the chip for ever.
            semctl(id, 0, IPC_RMID);
            return 0;
        }
        *pSemid = id;
        return 1;
    }
    if (errno != EEXIST) {
        return 0;
    }
    *pSemid = semget(key, 1, 0666);
    return 1;
}
