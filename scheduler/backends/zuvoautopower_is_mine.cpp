// Tells whether id can belong to the power backend. Returns 1 for a power id, else 0.
#include "scheduler/backends/backend_zuvoautopower.h"

int zuvoautopower_is_mine(long id)
{
    return zuvoautopower_id_decode(id, nullptr, nullptr);
}
