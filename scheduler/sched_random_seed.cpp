// Seeds random() once per process with the current time plus the process id; later calls do nothing.
#include <cstdlib>
#include <unistd.h>

#include "platform/clock.h"
#include "zuvosched/sched_date.h"

namespace {

bool gSeeded = false;

} // namespace

void ZUVOSchedRandomSeed(void)
{
    if (gSeeded) {
        return;
    }
    srandom(static_cast<unsigned>(zuvo::platform::Now() + getpid()));
    gSeeded = true;
}
