// Removes the replicated device of a space. Returns the library's result (0 on success), -1 when it cannot.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlSpaceDelete(const struct _tag_SPACE_INFO *pSpace)
{
    return zuvo::storage::detail::HACall<int>("ZUVOHASpaceDelete", -1, pSpace);
}
