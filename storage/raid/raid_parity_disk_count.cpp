// The number of members that may fail in an array of a level code with nDisks members. Returns it, or -1 for
// a level the table does not know.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDParityDiskCount(int level, int nDisks)
{
    switch (level) {
    case ZUVO_RAID_LEVEL_0:
    case ZUVO_RAID_LEVEL_LINEAR:
        return 0;
    case ZUVO_RAID_LEVEL_1:
        return nDisks - 1;
    case ZUVO_RAID_LEVEL_5:
        return 1;
    case ZUVO_RAID_LEVEL_6:
        return 2;
    case ZUVO_RAID_LEVEL_10:
        return nDisks / 2;
    default:
        zuvo::platform::Log(LOG_DEBUG, "%s:%d bad parameters: unknown raid level='%d'", __FILE_NAME__, __LINE__,
                            level);
        return -1;
    }
}
