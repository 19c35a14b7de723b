// A samba settings file as samba's own reader sees it: testparm, of Debian's samba-common-bin.
#pragma once

#include <string>

#include "tests/support/sandbox.h"

namespace zuvo::test {

// testparm's reading of the file (its effective settings on out), after making the folders it insists on.
RunResult SambaReads(const std::string &file);

} // namespace zuvo::test
