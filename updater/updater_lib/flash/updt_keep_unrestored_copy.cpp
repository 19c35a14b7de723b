// Puts the saved copy of a roll-back that failed out of the way of later runs: every run empties "b@ckup" and
// saves the flash into it, and rewrites the boot loader's saved copy, so a copy left under its own name would
// be replaced by the damaged flash it was meant to repair. The copy is renamed to "<szPath>.unrestored-<N>"
// with the first N from 1 that no earlier failure took, and szKept gets that name.
// Returns 0, or -1 when the copy could not be renamed (it then stays where it is).
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <string>

#include "updater/updater_lib/flash/flash_patch.h"

int UPDTKeepUnrestoredCopy(const char *szPath, char *szKept, size_t cbKept)
{
    if (szPath == nullptr || szKept == nullptr || cbKept == 0) {
        return -1;
    }
    // Never replacing an existing name keeps the copy of an earlier failure as well.
    for (int n = 1; n < 1000; ++n) {
        std::string kept = std::string(szPath) + ".unrestored-" + std::to_string(n);
        if (kept.size() >= cbKept) {
            return -1;
        }
        if (renameat2(AT_FDCWD, szPath, AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
            std::snprintf(szKept, cbKept, "%s", kept.c_str());
            return 0;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}
