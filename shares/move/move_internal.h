// Internals of the share move, shared with the share and service code that removes or replaces share folders.
#pragma once

#include <string>

namespace zuvo::shares::move {

// The one rule for a path that may be removed or replaced: strictly below a volume root, with no ".", ".." or
// empty component and no trailing '/'. Anything else ("/volume2", "/volume1/../etc", "/volume1/s/") could name a
// whole volume or a folder outside it.
bool PathIsBelowVolumeRoot(const char *szPath);

// True when two paths differ and one lies inside the other ("/volume2/a" and "/volume2/a/b"): a move between
// them would place the copy inside the folder it then removes, or remove the folder it was placed in.
bool PathsNest(const char *szA, const char *szB);

// The staged copy of a two-step move to szDst, "<volume part>/@tmp/<last component>"; empty for a path that
// has none.
std::string StagedCopyOf(const char *szDst);

// The name ZUVOShareMove2Tmp parks szFolder under, "<volume>/@tmp/<rest of its path>.<seconds>"; empty (the
// error record set) for a path it does not park.
std::string ParkedNameOf(const char *szFolder);
// Parks szFolder at parked (a name ParkedNameOf gave), never over anything: 0; -1 with the error record set.
int ParkAt(const char *szFolder, const std::string &parked);

} // namespace zuvo::shares::move
