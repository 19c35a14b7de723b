#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "core/internal.h"
#include "core/lock/sem_value.h"
#include "updater/boot_lock.h"

// Creates the boot lock, free, or opens the one another process made. Returns 1 with the id in *pSemId, or 0.
int ZUVOBootSemGet(int *pSemId)
{
    if (pSemId == nullptr) {
        return 0;
    }
    int id = semget(ZUVO_BOOT_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        if (zuvo::core::SemValueSet(id, 0, 1) != 0) {
            // A set left at 0 would make every later mount wait forever.
            semctl(id, 0, IPC_RMID);
            return 0;
        }
        *pSemId = id;
        return 1;
    }
    if (errno != EEXIST) {
        return 0;
    }
    id = semget(ZUVO_BOOT_SEM_KEY, 1, 0666);
    if (id < 0) {
        return 0;
    }
    // A maker that died between making and setting the set would make every later mount wait for ever.
    zuvo::core::SemFirstValueEnsure(id);
    *pSemId = id;
    return 1;
}
