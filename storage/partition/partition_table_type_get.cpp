// The partition-table kind of a device from its first sector: none, MS-DOS, or GPT (an MS-DOS table with a
// protective entry). Returns 0 with the kind stored, or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/partition.h"

extern "C" int ZUVOPartitionTableTypeGet(const char *szDevPath, int *pType)
{
    if (szDevPath == nullptr || pType == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOReadOneSectorF", __FILE_NAME__, __LINE__);
        return -1;
    }
    unsigned char sector[512];
    if (ZUVOReadOneSectorFromDev(szDevPath, 0, sector) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOReadOneSectorFromDev failed. szDevPath=[%s], errno=[0x%04X]",
                            __FILE_NAME__, __LINE__, szDevPath, ZUVLCErrGet());
        return -1;
    }
    int type = ZUVO_PART_TABLE_NONE;
    if (sector[510] == 0x55 && sector[511] == 0xAA) {
        type = ZUVO_PART_TABLE_MSDOS;
        for (int i = 0; i < 4; ++i) {
            if (sector[450 + 16 * i] == 0xEE) {
                type = ZUVO_PART_TABLE_GPT;
            }
        }
    }
    zuvo::platform::Log(LOG_DEBUG, "%s:%d pTable %d", __FILE_NAME__, __LINE__, type);
    *pType = type;
    return 0;
}
