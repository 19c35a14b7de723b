// Writes an event record into the cluster's log database. Returns the library's result, -1 when it cannot.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlLogMessageWrite(int category, int level, const char *szText, const char *szUser)
{
    return zuvo::storage::detail::HACall<int>("HALogMessageWrite", -1, category, level, szText, szUser);
}
