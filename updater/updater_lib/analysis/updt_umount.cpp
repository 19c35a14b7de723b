#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/analysis/analysis_internal.h"

// Unmounts szDir, forced, so that a network installation never leaves the system partition mounted.
// Returns the command's exit status (callers ignore it).
int UPDTUmount(const char *szDir)
{
    if (szDir == nullptr) {
        return -1;
    }
    return zuvo::updater::detail::RunArgv({"/bin/umount", "-f", szDir});
}
