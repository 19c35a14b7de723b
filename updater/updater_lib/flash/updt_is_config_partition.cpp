// Tells whether a partition holds configuration (it never gives up erase blocks and never moves).
// Returns 1 or 0.
#include <initializer_list>
#include <strings.h>

#include "updater/updater_lib/flash/flash_patch.h"

int UPDTIsConfigPartition(const char *szName)
{
    if (szName == nullptr) {
        return 0;
    }
    for (const char *config : {"zuvocfg", "vendor", "RedBoot Config", "FIS Directory"}) {
        if (strcasecmp(szName, config) == 0) {
            return 1;
        }
    }
    return 0;
}
