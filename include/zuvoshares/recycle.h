// Recycle bins: every share has its own (flag bit 0x100, and 0x200 for administrators only); the users' home
// folders, named "home" here, have theirs in "enable_homeshare_recyclebin" of "/etc/zuvoinfo.conf".
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Turns the old global switch "cifs_recycle_bin_enabled" into the recycle bin of the home folders and of
// every share, then removes the switch. 0; -1 at the first share that could not be stored (the switch stays).
int ZUVOShareRecycleConfUpgrade(void);
// Switches the recycle bin of a share (or "home") on (on = 1) or off. 0; -1.
int ZUVOShareRecycleStatusSet(const char *szShare, int on);
// Restricts the recycle bin of a share to administrators (on = 1) or not; "home" has no such switch. 0; -1.
int ZUVOShareRecycleAdminOnlySet(const char *szShare, int on);

#ifdef __cplusplus
}
#endif
