// Internals of the share move, shared with the share and service code that removes or replaces share folders.
#pragma once

namespace zuvo::shares::move {

// The one rule for a path that may be removed or replaced: strictly below a volume root, with no ".", ".." or
// empty component and no trailing '/'. Anything else ("/volume2", "/volume1/../etc", "/volume1/s/") could name a
// whole volume or a folder outside it.
bool PathIsBelowVolumeRoot(const char *szPath);

} // namespace zuvo::shares::move
