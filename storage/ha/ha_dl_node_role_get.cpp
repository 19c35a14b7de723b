// The role of this node in the cluster, which decides where its events go; 0 when it cannot be asked.
#include "storage/ha/ha_internal.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOHADlNodeRoleGet(void)
{
    return zuvo::storage::detail::HACall<int>("HANodeRoleGet", 0);
}
