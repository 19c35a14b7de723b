// The appliance kernel's permission query on a new share folder (system call 413 with the path, -1 and 2).
// On the appliance the call goes to the kernel. In the sandbox appliance, whose kernel lacks it, the answer is
// the number in "/.standin/share_perm_answer" (1 when that file is absent: the folder needs nothing).
#pragma once

namespace zuvo::platform {

inline constexpr long kSysSharePerm = 413;
inline constexpr const char kSharePermStandin[] = "/.standin/share_perm_answer";

// The call's answer for the folder; 0 or less means the folder must be opened up to mode 0777.
long SharePermQuery(const char *szPath);

} // namespace zuvo::platform
