// Sets one semaphore's value. Returns 0, or -1 with errno set.
#include <sys/ipc.h>
#include <sys/sem.h>

#include "core/lock/sem_value.h"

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
    SemArg arg{};
    arg.val = value;
    return semctl(semid, num, SETVAL, arg);
}

}  // namespace zuvo::core
