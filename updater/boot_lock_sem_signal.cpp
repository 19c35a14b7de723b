#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/boot_lock.h"

// Gives the boot lock back. The give-back carries SEM_UNDO like the take, so that the kernel's undo record of
// this process is balanced again. Returns 1, or 0 when the lock cannot be opened or signalled.
int ZUVOBootSemSignal(void)
{
    auto &held = zuvo::updater::bootlock::Held();
    // A process that does not hold the lock must not add to it: the semaphore would let two holders in.
    if (!held.lock()) {
        return 1;
    }
    int id = -1;
    if (!ZUVOBootSemGet(&id)) {
        zuvo::platform::Log(LOG_ERR, "ZUVOBootSemGet fail\n");
        return 0;
    }
    struct sembuf op = {0, 1, SEM_UNDO};
    if (semop(id, &op, 1) != 0) {
        zuvo::platform::Log(LOG_ERR, "semop fail semid %d errno %d\n", id, errno);
        return 0;
    }
    held.setLock(false);
    return 1;
}
