// The code of an array's sync_action in sysfs: idle 0, frozen 1, reshape 2, resync 3, check 4, repair 5,
// recover 6. Returns 0 with it; -1 for a negative number, a file that cannot be read or an unknown action.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDSyncActionGet(int mdNum, int *pAction)
{
    using zuvo::platform::Log;
    if (mdNum < 0 || pAction == nullptr) {
        return -1;
    }
    char path[128];
    std::snprintf(path, sizeof(path), "/sys/block/md%d/md/sync_action", mdNum);
    zuvo::core::UniqueFile fp(std::fopen(path, "re"));
    if (!fp) {
        Log(LOG_ERR, "%s:%d Failed to fopen %s, errno=%m", __FILE_NAME__, __LINE__, path);
        return -1;
    }
    char line[128];
    if (std::fgets(line, sizeof(line), fp.get()) == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to fgets %s, errno=%m", __FILE_NAME__, __LINE__, path);
        return -1;
    }
    size_t len = std::strlen(line);
    if (len > 0) {
        line[--len] = '\0';
    }
    static const char *const kActions[] = {"idle", "frozen", "reshape", "resync", "check", "repair", "recover"};
    for (int i = 0; i < 7; ++i) {
        if (std::strncmp(line, kActions[i], len) == 0) {
            *pAction = i;
            return 0;
        }
    }
    return -1;
}
