#include <ctime>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "core/internal.h"
#include "core/lock/sem_value.h"

namespace zuvo::core {

namespace {

// How long a claimant waits for the creator of a set to give it its first value before it concludes that
// the creator died in between and gives the value itself.
constexpr int kInitWaitSteps = 100;
constexpr long kInitWaitStepNs = 10 * 1000 * 1000;

}  // namespace

int SemFirstValueEnsure(int semid)
{
    // A set nobody has operated on, whose value is still 0 and which no process has set, was never given
    // its first value: without this every later claim would wait for ever.
    for (int i = 0; i < kInitWaitSteps; ++i) {
        struct semid_ds ds {};
        if (semctl(semid, 0, IPC_STAT, &ds) != 0) {
            return kSemStatFailed;
        }
        if (ds.sem_otime != 0 || semctl(semid, 0, GETVAL) != 0 || semctl(semid, 0, GETPID) != 0) {
            return 0;
        }
        struct timespec ts = {0, kInitWaitStepNs};
        nanosleep(&ts, nullptr);
    }
    return SemValueSet(semid, 0, 1) == 0 ? 0 : kSemSetFailed;
}

}  // namespace zuvo::core
