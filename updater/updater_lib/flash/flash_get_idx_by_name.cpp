// Finds a partition in the FIS directory by name (letter case ignored). Returns its index, or -1.
#include <strings.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_patch.h"

int GetIdxByName(const char *szName, const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries)
{
    using zuvo::platform::Log;
    if (szName == nullptr || pEntries == nullptr) {
        Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    for (int i = 0; i < nEntries; ++i) {
        if (strcasecmp(pEntries[i].name, szName) == 0) {
            return i;
        }
    }
    Log(LOG_ERR, "%s(%d): unknown partition name [%s]", __func__, __LINE__, szName);
    return -1;
}
