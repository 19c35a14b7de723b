// Sets one semaphore's value. Returns 0, or -1 with errno set.
#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "core/lock/sem_value.h"
#include "platform/fault_plan.h"

namespace zuvo::core {

namespace {

// The caller defines the argument union; the kernel reads it whole. A plain int in its place is read from
// the wrong half of the 8-byte argument on a 64-bit big-endian machine, which leaves every lock at 0.
union SemArg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

}  // namespace

int SemValueSet(int semid, int num, int value)
{
    // A set made but never given its value is what a failure here leaves: the sandbox can make one happen.
    if (zuvo::platform::FaultPlanned("sem_fault", "setval")) {
        errno = EIO;
        return -1;
    }
    SemArg arg{};
    arg.val = value;
    return semctl(semid, num, SETVAL, arg);
}

}  // namespace zuvo::core
