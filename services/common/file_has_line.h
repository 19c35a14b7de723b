// Whether a configuration file holds a line with a given text, whatever the line's length.
#pragma once

namespace zuvo::services {

// Whether a non-comment line of szFile contains szPattern (as ZUVLCFileGetLine finds it): 1 yes, 0 no, -1 the
// file cannot be read (the error record tells why; a missing file is a failure). The buffer grows until the
// matching line fits, so that a long line is found like a short one instead of failing the look-up.
int FileHasLine(const char *szFile, const char *szPattern);

} // namespace zuvo::services
