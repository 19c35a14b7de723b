/*
 * Answers with a process-wide fixed time, zero included, or the real clock.
 */
#include "platform/clock.h"

namespace zuvo::platform {

namespace {

time_t gFixed = -1;

} // namespace

time_t Now()
{
    return gFixed >= 0 ? gFixed : std::time(nullptr);
}

void SetNow(time_t t)
{
    gFixed = t < 0 ? -1 : t;
}

} // namespace zuvo::platform
