// Builds the replicated device of a space over its under device. Returns the library's result, -1 when it cannot.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlSpaceCreate(const struct _tag_SPACE_INFO *pSpace, const char *szUnderDev)
{
    return zuvo::storage::detail::HACall<int>("ZUVOHASpaceCreate", -1, pSpace, szUnderDev);
}
