// calloc for the allocations whose failure a test must be able to provoke.
#pragma once

#include <cstddef>

namespace zuvo::platform {

// In the sandbox, "/.standin/alloc_fault/<site>" holding a number n makes the n-th call of the process for that
// site fail (NULL, errno ENOMEM); everywhere else it is calloc.
void *CallocAt(const char *site, size_t count, size_t size);

}  // namespace zuvo::platform
