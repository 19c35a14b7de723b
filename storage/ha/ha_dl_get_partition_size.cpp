// The size the cluster wants for a partition kind of a disk; 0 when it has none or the call cannot be made.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" unsigned long long ZUVOHADlGetPartitionSize(const char *szDisk, int kind)
{
    return zuvo::storage::detail::HACall<unsigned long long>("ZUVOHAGetPartitionSize", 0ULL, szDisk, kind);
}
