// The clock the system reads the current time from: the real one on the appliance; in-process tests fix it so
// that date calculations can be shown for a chosen moment.
#pragma once

#include <ctime>

namespace zuvo::platform {

// The current time, as time(NULL) gives it unless a test has fixed it.
time_t Now();
// Fixes the time Now gives; a negative value returns to the real clock.
void SetNow(time_t t);

} // namespace zuvo::platform
