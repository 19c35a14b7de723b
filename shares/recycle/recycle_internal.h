// Internals of the recycle-bin settings.
#pragma once

namespace zuvo::shares::recycle {

// Both setters log under one source name, the file the settings are known by.
inline constexpr char kSource[] = "share_recycle_status_set.cpp";

// 0 for a share name; -1 for NULL, logged and recorded as 0x0D00.
int NameCheck(const char *szShare);
// 1 when the name is "home" (any case), the users' home folders; 0 for NULL or any other name.
int IsHomeName(const char *szShare);
// Sets or clears bit of the share's flag word with the share set; with bSkipWhenEqual nothing is stored when
// the bit already has that value. 0; -1.
int FlagBitSet(const char *szShare, unsigned bit, int on, bool bSkipWhenEqual);

} // namespace zuvo::shares::recycle
