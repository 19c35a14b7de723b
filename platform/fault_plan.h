// The sandbox's fault plans: a test names the call of a site that must fail, so that the road after a real
// failure can be shown.
#pragma once

namespace zuvo::platform {

// True for the n-th call of the process at site when "/.standin/<plan>/<site>" holds the number n (the plan
// is read at each call, so that a test may set it at any time); always false outside the sandbox.
bool FaultPlanned(const char *plan, const char *site);

} // namespace zuvo::platform
