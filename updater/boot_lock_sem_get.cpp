#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include "updater/boot_lock.h"

// Creates the boot lock, free, or opens the one another process made. Returns 1 with the id in *pSemId, or 0.
int ZUVOBootSemGet(int *pSemId)
{
    if (pSemId == nullptr) {
        return 0;
    }
    int id = semget(ZUVO_BOOT_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        union semun {
            int val;
        } arg{1};
        if (semctl(id, 0, SETVAL, arg) != 0) {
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
    // A set that was never operated on and still holds 0 has not been made free yet: its maker sets it in a
    // moment, or died between making and setting it, which would make every later mount wait forever. After a
    // second of waiting for the maker it is made free here.
    for (int wait = 0; wait <= 100; ++wait) {
        struct semid_ds ds {};
        union semun {
            int val;
            struct semid_ds *buf;
        } arg{};
        arg.buf = &ds;
        if (semctl(id, 0, IPC_STAT, arg) != 0 || ds.sem_otime != 0 || semctl(id, 0, GETVAL) != 0) {
            break;
        }
        if (wait == 100) {
            arg.val = 1;
            semctl(id, 0, SETVAL, arg);
            break;
        }
        usleep(10000);
    }
    *pSemId = id;
    return 1;
}
