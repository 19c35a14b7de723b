#include <cstdio>

#include "updater/updater_lib/analysis.h"
#include "updater/updater_lib/analysis_internal.h"

// Unmounts szDir, forced, so that a network installation never leaves the system partition mounted.
// Returns the command's exit status (callers ignore it).
int UPDTUmount(const char *szDir)
{
    if (szDir == nullptr) {
        return -1;
    }
    char szCmd[256];
    std::snprintf(szCmd, sizeof szCmd, "/bin/umount -f %s", szDir);
    return zuvo::updater::detail::RunShellLine(szCmd);
}
