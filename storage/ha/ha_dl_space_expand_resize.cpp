// Grows the replicated device of a space to its grown under device. Returns the library's result, -1 when it cannot.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlSpaceExpandResize(const struct _tag_SPACE_INFO *pSpace, const char *szUnderDev)
{
    return zuvo::storage::detail::HACall<int>("ZUVOHASpaceExpandResize", -1, pSpace, szUnderDev);
}
