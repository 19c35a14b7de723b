// Sends an event record to the other node of the cluster. Returns the library's result, -1 when it cannot.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlLogMessageSend(int category, int level, const char *szText, const char *szUser)
{
    return zuvo::storage::detail::HACall<int>("HALogMessageSend", -1, category, level, szText, szUser);
}
