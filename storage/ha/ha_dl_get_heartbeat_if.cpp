// The name of the cluster's heartbeat interface, asked of the HA library. Returns 0, or -1.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlGetHeartbeatIF(char *szBuf, int cbBuf)
{
    return zuvo::storage::detail::HACall<int>("HAGetHeartbeatIF", -1, szBuf, cbBuf);
}
