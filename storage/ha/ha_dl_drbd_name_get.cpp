// The DRBD device that replicates a space, into szBuf. Returns the library's result, -1 when it cannot.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlDrbdNameGet(const struct _tag_SPACE_INFO *pSpace, char *szBuf, int cbBuf)
{
    return zuvo::storage::detail::HACall<int>("ZUVODrbdNameGet", -1, pSpace, szBuf, cbBuf);
}
