// calloc with a sandbox-only fault plan, so that the clean-up after a failed allocation halfway through a walk
// can be shown with a real NULL.
#include <cerrno>
#include <cstdlib>

#include "platform/alloc_fault.h"
#include "platform/fault_plan.h"

void *zuvo::platform::CallocAt(const char *site, size_t count, size_t size)
{
    if (FaultPlanned("alloc_fault", site)) {
        errno = ENOMEM;
        return nullptr;
    }
    return std::calloc(count, size);
}
