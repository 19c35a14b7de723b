// The sandbox's fault plans: a test names the call of a site that must fail, so that the road after a real
// failure can be shown.
#pragma once

namespace zuvo::platform {

// True for the n-th call of the process at site when "/.standin/<plan>/<site>" holds the number n (the plan
// is read at each call, so that a test may set it at any time); always false outside the sandbox, where no
// call looks at the disk.
bool FaultPlanned(const char *plan, const char *site);

// Whether the folder of plan, "/.standin/<plan>", stands: a caller that passes its sites very often (every
// write of a rewrite) asks this once for a run of them and calls FaultPlanned only when it does, so that
// the sites of a plan no test named cost no open each. One look at the disk in the sandbox, none elsewhere.
bool FaultPlansNamed(const char *plan);

} // namespace zuvo::platform
